/*
 * Keeps the list of enabled animators and steps each one per frame; animators may join or leave
 * while the pass runs.
 */
#include "engine/anim/AnimationSystem.hpp"

#include "engine/anim/Animator.hpp"
#include "engine/core/frame/Engine.hpp"

#include <algorithm>

namespace engine {

AnimationSystem* AnimationSystem::current() {
    Engine* e = Engine::tryCurrent();
    return e ? e->subsystem<AnimationSystem>() : nullptr;
}

void AnimationSystem::add(Animator& a) {
    if (std::find(animators_.begin(), animators_.end(), &a) == animators_.end())
        animators_.push_back(&a);
}

void AnimationSystem::remove(Animator& a) {
    auto it = std::find(animators_.begin(), animators_.end(), &a);
    if (it == animators_.end())
        return;
    // Erasing during a pass would shift the later entries down and make the index loop skip one,
    // so the slot is only emptied.
    if (advancing_)
        *it = nullptr; // compacted when the pass ends
    else
        animators_.erase(it);
}

void AnimationSystem::advance(float dt, float) {
    // With no time passed nothing is posed, so a time scale of 0 leaves the transforms alone.
    if (dt <= 0)
        return;
    advancing_ = true;
    // Index loop: posing may enable further animators, which start next frame.
    const std::size_t n = animators_.size();
    for (std::size_t i = 0; i < n; ++i)
        if (Animator* a = animators_[i])
            a->advance(dt);
    advancing_ = false;
    std::erase(animators_, nullptr);
}

} // namespace engine
