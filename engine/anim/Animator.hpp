// Animator: plays the named states of its description ("controller": "anim:character")
// on its object and the children the description names. Its clock starts when it is
// enabled, so obstacles enabled one after another move out of step; disabled, it stands
// still where it is. A state that does not loop goes on to its next state by itself.
#pragma once

#include "engine/anim/AnimationController.hpp"
#include "engine/core/base/Ref.hpp"
#include "engine/core/object/Component.hpp"
#include "engine/core/object/Listed.hpp"

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Transform;

class AnimationSystem;

// Listed with the engine's AnimationSystem while enabled.
class Animator final : public Listed<Animator, AnimationSystem> {
public:
    AnimationController controller; // "anim:<name>"
    float speed = 1;                // playback rate; 0 holds the pose

    // Plays `state` from its start, cross-fading from the one before. A state already
    // playing goes on; an unknown one is ignored with a warning (once per name).
    void play(std::string_view state);
    // The state playing; "" without a description.
    [[nodiscard]] const std::string& state() const { return state_; }
    // Seconds (scaled by speed) into the current state.
    [[nodiscard]] float stateTime() const { return stateTime_; }
    // Seconds (scaled by speed) since the animator was last enabled.
    [[nodiscard]] double clock() const { return clock_; }
    [[nodiscard]] bool hasState(std::string_view state) const;

    // Moves the clock on by `dt` seconds and poses the targets (the animation system
    // calls this once a frame for every enabled animator).
    void advance(float dt);

    void onEnable() override;

private:
    struct Target {
        Ref<Transform> transform;
        Transform* live = nullptr;                              // this frame's transform.get()
        bool position = false, rotation = false, scale = false; // channels it owns
        // The turn last written and what the transform kept of it (it normalises), so an
        // unchanged turn is not written again.
        bool wroteRotation = false;
        glm::quat written{1, 0, 0, 0}, kept{1, 0, 0, 0};
    };
    void bind();
    // state_ (and current_) becomes `name`.
    void enter(const std::string& name);
    void pose();

    std::string state_;
    std::string previous_; // faded out of, while blending
    int current_ = -1;     // index of state_ in bound_'s states, or -1
    int fading_ = -1;      // index of previous_, or -1
    float stateTime_ = 0;
    float previousTime_ = 0;
    float blendTime_ = 0; // seconds into the cross-fade
    double clock_ = 0;
    const AnimationDescription* bound_ = nullptr; // the description targets were bound to
    // The description's targets found below the object, and the same as it poses them.
    std::vector<Target> targets_;
    std::vector<PoseTarget> poseTargets_;
    std::vector<LocalPose> posed_, faded_; // this frame's poses: the state, the one faded from
    int stillPosed_ = -1; // a still state whose poses posed_ holds unblended, or -1
    std::set<std::string, std::less<>> warned_;
    bool warnedNoDescription_ = false;
};

extern template class Listed<Animator, AnimationSystem>;

} // namespace engine
