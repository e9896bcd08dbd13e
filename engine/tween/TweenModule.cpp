/*
 * Adds a tween system to the engine unless it has one, so repeated calls change nothing.
 */
#include "engine/tween/TweenModule.hpp"

#include "engine/core/frame/Engine.hpp"
#include "engine/tween/TweenSystem.hpp"

namespace engine {

void installTweenModule(Engine& engine) {
    if (!engine.subsystem<TweenSystem>())
        engine.addSubsystem(std::make_unique<TweenSystem>());
}

} // namespace engine
