#include "engine/anim/AnimModule.hpp"

#include "engine/anim/AnimFields.hpp"
#include "engine/anim/AnimationSystem.hpp"
#include "engine/anim/Animator.hpp"
#include "engine/core/frame/Engine.hpp"
#include "engine/core/object/Reflection.hpp"

namespace engine {

void installAnimModule(Engine& engine) {
    // A new engine may run with other asset files (tests): read descriptions afresh.
    AnimationDescription::clearCache();
    Registry::instance()
        .add<Animator>("Animator")
        .field("controller", &Animator::controller)
        .field("speed", &Animator::speed)
        .op("play", static_cast<void (Animator::*)(std::string_view)>(&Animator::play));
    if (!engine.subsystem<AnimationSystem>())
        engine.addSubsystem(std::make_unique<AnimationSystem>());
}

} // namespace engine
