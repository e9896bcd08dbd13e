/*
 * Forwards each static call to the running engine's PauseSystem, looked up afresh every time; with
 * no engine or no such subsystem, all three return false and change nothing.
 */
#include "engine/pause/Pause.hpp"

#include "engine/core/frame/Engine.hpp"
#include "engine/pause/PauseSystem.hpp"

namespace engine {

namespace {

PauseSystem* system() {
    Engine* e = Engine::tryCurrent();
    return e ? e->subsystem<PauseSystem>() : nullptr;
}

} // namespace

bool Pause::pause(std::string_view why) {
    PauseSystem* s = system();
    return s && s->pause(why);
}

bool Pause::resume(std::string_view why) {
    PauseSystem* s = system();
    return s && s->resume(why);
}

bool Pause::isPaused() {
    PauseSystem* s = system();
    return s && s->paused();
}

} // namespace engine
