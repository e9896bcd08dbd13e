// AnimationSystem: advances every enabled Animator once a frame, on scaled time, in the
// order they were enabled (after the navigation agents).
#pragma once

#include "engine/core/frame/Subsystem.hpp"

#include <vector>

namespace engine {

class Animator;

class AnimationSystem final : public Subsystem {
public:
    // The running engine's animation system, or nullptr.
    [[nodiscard]] static AnimationSystem* current();

    [[nodiscard]] int order() const override { return 20; }
    void advance(float dt, float unscaledDt) override;

    void add(Animator& animator);
    void remove(Animator& animator);
    [[nodiscard]] std::size_t animatorCount() const { return animators_.size(); }

private:
    std::vector<Animator*> animators_;
    bool advancing_ = false;
};

} // namespace engine
