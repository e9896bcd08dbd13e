#include "engine/core/Coroutine.hpp"

#include "engine/core/Engine.hpp"

namespace engine {

namespace detail {
void armWait(Wait& wait) {
    Engine::TimeState& t = Engine::current().time();
    wait.sinceFrame = t.frameCount;
    if (wait.kind == Wait::Kind::Seconds)
        wait.due = t.time + wait.seconds;
    else if (wait.kind == Wait::Kind::SecondsRealtime)
        wait.due = t.realtime + wait.seconds;
}
} // namespace detail

WaitAwaiter nextFrame() {
    return {Wait{.kind = Wait::Kind::NextFrame}};
}

WaitAwaiter waitForSeconds(float seconds) {
    return {Wait{.kind = Wait::Kind::Seconds, .seconds = seconds}};
}

WaitAwaiter waitForSecondsRealtime(float seconds) {
    return {Wait{.kind = Wait::Kind::SecondsRealtime, .seconds = seconds}};
}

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
