/*
 * Builds the awaiters for waits tested every frame; predicate and operation are moved in, so they
 * live as long as the awaiter.
 */
#include "engine/core/Coroutine.hpp"

namespace engine {

WaitAwaiter waitUntil(std::function<bool()> predicate) {
    return {Wait{.kind = Wait::Kind::Until, .predicate = std::move(predicate)}};
}

WaitAwaiter waitFor(std::shared_ptr<const Pollable> operation) {
    return {Wait{.kind = Wait::Kind::Operation, .operation = std::move(operation)}};
}

WaitAwaiter waitForRoutine(std::uint64_t id) {
    return {Wait{.kind = Wait::Kind::Routine, .routine = id}};
}

} // namespace engine
