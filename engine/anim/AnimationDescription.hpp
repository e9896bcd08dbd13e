// AnimationDescription: the named states of an animator, read from assets/anim/<name>.json
// (by detail/AnimationJson.hpp, inside the module) into the plain data below. Each state
// is a set of procedural motions, each moving one target (the animator's object or a
// child by path) relative to its rest pose:
//
//   { "defaultState": "idle",
//     "states": {
//       "idle": { "motions": [ { "type": "bob", "target": "Model", "amplitude": 0.03,
//                                "speed": 0.5 } ] },
//       "jump": { "loop": false, "duration": 0.6, "next": "run", "motions": [ ... ] } } }
//
// State keys: "loop" (default true), "duration" (seconds; needed when it does not loop),
// "next" (the state after one that does not loop; default: the default state), "blend"
// (seconds of cross-fade into the state, default 0.2), "motions".
// Motion keys: "type", "target" (child path, "" for the animator's object), "axis" (local),
// "speed", "amplitude", "phase" (fraction of a cycle, 0..1), "optional" (a missing
// target is skipped without a warning). By type:
//   spin    turns about axis at speed degrees per second
//   swing   pendulum about axis: amplitude degrees, speed cycles per second
//   tilt    a steady turn of amplitude degrees about axis
//   slide   ping-pong along axis: amplitude world units either side, speed cycles per second
//   bob     up and down along axis (default Y): amplitude, speed cycles per second
//   hop     bounces along axis: amplitude high, speed hops per second
//   pulse   scale swells by amplitude (fraction) on the axes of axis (default 1, 1, 1)
//   circle  round a circle of radius amplitude in the plane across axis (default Z)
//   path    through "points" (local positions, in order; "rotations" in Euler degrees
//           optional), once per "duration" seconds (default the state's, else 1),
//           "smooth" for a curve through them
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class MotionType { Spin, Swing, Tilt, Slide, Bob, Hop, Pulse, Circle, Path };

struct Motion {
    MotionType type = MotionType::Spin;
    std::string target; // path below the animator's object; "" is the object itself
    glm::vec3 axis{0, 1, 0};
    float speed = 1;
    float amplitude = 1;
    float phase = 0;
    bool optional = false;
    std::vector<glm::vec3> points;    // path
    std::vector<glm::quat> rotations; // path, as many as points or none
    float duration = 0;               // path: seconds per run through the points
    bool smooth = false;              // path

    [[nodiscard]] bool movesPosition() const;
    [[nodiscard]] bool turns() const;
    [[nodiscard]] bool scales() const;
};

struct AnimationState {
    std::string name;
    bool loop = true;
    float duration = 0; // seconds; a state that does not loop ends after it
    std::string next;   // after a state that does not loop
    float blend = 0.2f; // seconds of cross-fade into this state
    std::vector<Motion> motions;
};

// A target's local pose, and what a state does to it.
struct LocalPose {
    glm::vec3 position{0};
    glm::quat rotation{1, 0, 0, 0};
    glm::vec3 scale{1};
};

// A motion ready to pose with: what apply() would otherwise work out from it every frame
// (unit axes, a tilt's steady turn, a circle's plane), worked out once.
struct PreparedMotion {
    PreparedMotion() = default;
    explicit PreparedMotion(const Motion& m, std::uint32_t index = 0);

    MotionType type = MotionType::Spin;
    std::uint32_t motion = 0; // index in its state's motions
    float speed = 1, amplitude = 1, phase = 0;
    float phaseDegrees = 0;      // spin: phase as a starting angle
    glm::vec3 axis{0, 1, 0};     // unit (pulse: as given)
    glm::vec3 turnAxis{0, 1, 0}; // unit, as turns take it
    bool canTurn = true;         // false: an axis too short to turn about
    glm::quat tilt{1, 0, 0, 0};  // tilt: the steady turn
    glm::vec3 across{1, 0, 0};   // circle: two directions across the axis
    glm::vec3 across2{0, 0, 1};
    int sharedSine = -1; // its wave's index in the state's sharedSines, or -1
    // Its wave, sin(2π (speed t + phase)), is that of swing, bob and pulse.
    [[nodiscard]] bool waves() const;
};

// A state's motions grouped by target (description order within each), so an animator
// poses a target without looking its motions up.
struct PreparedState {
    std::vector<PreparedMotion> motions;
    std::vector<std::uint32_t> firstOfTarget; // target i: [firstOfTarget[i], firstOfTarget[i + 1])
    int next = -1;                            // index of the state after one that does not loop
    bool still = false; // its poses are the same whatever the time (tilts, single points)
    // Waves (speed, phase) that more than one motion moves by, worked out once a frame.
    static constexpr std::size_t maxSharedSines = 8;
    std::vector<glm::vec2> sharedSines;
};

// A target an animator poses: its index in targets() and its pose at rest.
struct PoseTarget {
    std::uint32_t index = 0;
    LocalPose rest;
};

class AnimationDescription {
public:
    struct Parsed {
        std::shared_ptr<const AnimationDescription> description; // null on error
        std::string error;                                       // "<file>: <json path>: <reason>"
    };
    // A checked description: `defaultState` and every state's `next` name one of `states`.
    AnimationDescription(std::string name, std::string defaultState,
                         std::vector<AnimationState> states);

    // assets/anim/<name>.json of the running engine, read once and shared.
    [[nodiscard]] static Parsed load(std::string_view name);
    // Forgets what load() has read (tests that rewrite files).
    static void clearCache();

    [[nodiscard]] const std::string& name() const { return name_; }
    [[nodiscard]] const std::string& defaultState() const { return defaultState_; }
    [[nodiscard]] const std::vector<AnimationState>& states() const { return states_; }
    // The state called `name`, or nullptr.
    [[nodiscard]] const AnimationState* find(std::string_view name) const;
    // The index in states() of the state called `name`, or -1.
    [[nodiscard]] int indexOf(std::string_view name) const;
    // states()[i] made ready to pose with.
    [[nodiscard]] const PreparedState& prepared(std::size_t i) const { return prepared_[i]; }
    // Every target path the states move, in first-mention order.
    [[nodiscard]] const std::vector<std::string>& targets() const { return targets_; }

    // The pose `motion` gives a target at rest in `rest`, `t` seconds into its state:
    // applied on top of `pose` (the pose so far from the state's earlier motions).
    static void apply(const Motion& motion, float t, const LocalPose& rest, LocalPose& pose);
    // The poses of `targets` `t` seconds into states()[state], into `out` (as many): each
    // target's motions in the state applied in order on its rest pose, a state that does
    // not loop holding its end.
    void pose(std::size_t state, float t, std::span<const PoseTarget> targets,
              std::span<LocalPose> out) const;

private:
    std::string name_;
    std::string defaultState_;
    std::vector<AnimationState> states_;
    std::vector<std::string> targets_;
    std::vector<PreparedState> prepared_;
};

} // namespace engine
