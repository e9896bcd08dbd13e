#include "engine/pause/PauseSystem.hpp"

#include "engine/adservice/AdSystem.hpp"
#include "engine/audio/AudioSystem.hpp"
#include "engine/core/base/Trace.hpp"
#include "engine/core/frame/Engine.hpp"

namespace engine {

bool PauseSystem::pause(std::string_view why) {
    if (paused_)
        return true;
    // A full-screen ad runs on real time and ends by itself; pausing under it would leave
    // a paused game behind an ad that is gone. A scene change replaces what is paused.
    AdSystem* ads = engine_.subsystem<AdSystem>();
    if ((ads && ads->service().coversScreen()) || engine_.sceneChangePending())
        return false;
    apply(true, why);
    return true;
}

bool PauseSystem::resume(std::string_view why) {
    if (!paused_)
        return false;
    apply(false, why);
    return true;
}

void PauseSystem::sceneLoaded(Scene&) {
    if (paused_)
        apply(false, "scene");
}

void PauseSystem::apply(bool paused, std::string_view why) {
    paused_ = paused;
    engine_.time().pauseScale = paused ? 0.0f : 1.0f;
    if (AudioSystem* audio = engine_.subsystem<AudioSystem>())
        audio->setPaused(paused);
    engine_.trace().emit("pause", {{"paused", paused}, {"why", why}});
}

void installPauseModule(Engine& engine) {
    if (!engine.subsystem<PauseSystem>())
        engine.addSubsystem(std::make_unique<PauseSystem>(engine));
}

} // namespace engine
