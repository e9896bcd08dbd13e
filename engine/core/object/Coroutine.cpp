/*
 * Builds the awaiters for waits that are tested every frame; each sets the kind and the one other
 * PolledWait field that belongs to it, moving callables and pointers in.
 */
#include "engine/core/object/Coroutine.hpp"

namespace engine {

WaitAwaiter waitUntil(std::function<bool()> predicate) {
    WaitAwaiter a;
    a.wait.kind = WaitKind::Until;
    a.wait.predicate = std::move(predicate);
    return a;
}

WaitAwaiter waitFor(std::shared_ptr<const Pollable> operation) {
    WaitAwaiter a;
    a.wait.kind = WaitKind::Operation;
    a.wait.operation = std::move(operation);
    return a;
}

WaitAwaiter waitForRoutine(std::uint64_t id) {
    WaitAwaiter a;
    a.wait.kind = WaitKind::Routine;
    a.wait.routine = id;
    return a;
}

} // namespace engine
