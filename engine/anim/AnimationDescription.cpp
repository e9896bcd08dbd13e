/*
 * Loads animation descriptions through a cache and works out poses from them. The constructor
 * regroups each state's motions by target and precomputes what does not depend on time, so that
 * pose() only walks flat arrays. pose() starts each target from its rest pose and lets the state's
 * motions change it one after another. The order of a target's motions therefore matters, and the
 * regrouping keeps it.
 */
#include "engine/anim/AnimationDescription.hpp"

#include "engine/anim/detail/AnimationJson.hpp"
#include "engine/assets/AssetFiles.hpp"
#include "engine/core/base/Math.hpp"
#include "engine/services/Assets.hpp"

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <mutex>
#include <utility>

namespace engine {

namespace {

// Ping-pong from −1 to 1 and back once per unit of `x`.
float pingPong(float x) {
    // Taking the floor keeps f in the same range for negative x too. f = 0 gives -1, 0.25 gives 0,
    // 0.5 gives 1 and 0.75 gives 0 again.
    float f = x - std::floor(x);
    return f < 0.5f ? -1 + 4 * f : 3 - 4 * f;
}

// The curve passes through p1 at t = 0 and p2 at t = 1; p0 and p3 only shape its direction there.
glm::vec3 catmullRom(glm::vec3 p0, glm::vec3 p1, glm::vec3 p2, glm::vec3 p3, float t) {
    float t2 = t * t, t3 = t2 * t;
    return 0.5f * ((2.0f * p1) + (-p0 + p2) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                   (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t3);
}

// Equal to the bit, so that what is worked out from them is too (0 and -0 are not).
bool sameBits(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// Hold cacheMutex() while using the returned map.
std::map<std::string, AnimationDescription::Parsed>& cache() {
    static std::map<std::string, AnimationDescription::Parsed> c;
    return c;
}
std::mutex& cacheMutex() {
    static std::mutex m;
    return m;
}

} // namespace

AnimationDescription::AnimationDescription(std::string name, std::string defaultState,
                                           std::vector<AnimationState> states)
    : name_(std::move(name)), defaultState_(std::move(defaultState)), states_(std::move(states)) {
    // Targets are listed once each, in order of first appearance over all states.
    // PoseTarget::index counts in this list.
    for (const AnimationState& st : states_)
        for (const Motion& m : st.motions)
            if (std::find(targets_.begin(), targets_.end(), m.target) == targets_.end())
                targets_.push_back(m.target);
    prepared_.reserve(states_.size());
    for (const AnimationState& st : states_) {
        PreparedState& ps = prepared_.emplace_back();
        // Becomes -1 when no state has that name.
        ps.next = indexOf(st.next);
        for (const std::string& target : targets_) {
            ps.firstOfTarget.push_back(std::uint32_t(ps.motions.size()));
            for (std::size_t i = 0; i < st.motions.size(); ++i)
                if (st.motions[i].target == target)
                    ps.motions.emplace_back(st.motions[i], std::uint32_t(i));
        }
        // A closing offset, so that target k's motions run from entry k up to entry k + 1 for the
        // last target as well. Two targets with two motions and one give 0, 2, 3.
        ps.firstOfTarget.push_back(std::uint32_t(ps.motions.size()));
        // True when the pose does not depend on time, which includes a state without motions.
        ps.still = std::all_of(st.motions.begin(), st.motions.end(), [](const Motion& m) {
            return m.type == MotionType::Tilt ||
                   (m.type == MotionType::Path && m.points.size() == 1);
        });
        // Limbs swinging in step: one sine for all of them.
        for (std::size_t i = 0; i < ps.motions.size(); ++i) {
            PreparedMotion& a = ps.motions[i];
            // The limit matches the fixed array in pose(). Waves beyond it keep a negative
            // sharedSine and work out their own sine.
            if (!a.waves() || a.sharedSine >= 0 || ps.sharedSines.size() == ps.maxSharedSines)
                continue;
            for (std::size_t j = i + 1; j < ps.motions.size(); ++j) {
                PreparedMotion& b = ps.motions[j];
                if (!b.waves() || !sameBits(b.speed, a.speed) || !sameBits(b.phase, a.phase))
                    continue;
                // An entry is made only once a second motion matches, so a lone wave takes no
                // slot.
                if (a.sharedSine < 0) {
                    a.sharedSine = int(ps.sharedSines.size());
                    ps.sharedSines.emplace_back(a.speed, a.phase);
                }
                b.sharedSine = a.sharedSine;
            }
        }
    }
}

// These types use the same full-cycle sine. Hop takes a half-cycle one and so cannot share it.
bool PreparedMotion::waves() const {
    return type == MotionType::Swing || type == MotionType::Bob || type == MotionType::Pulse;
}

// A pulse keeps its axis unnormalised because the components are the scaling weights of x, y and
// z, not a direction.
PreparedMotion::PreparedMotion(const Motion& m, std::uint32_t index)
    : type(m.type), motion(index), speed(m.speed), amplitude(m.amplitude), phase(m.phase),
      phaseDegrees(m.phase * 360.0f),
      axis(m.type == MotionType::Pulse ? m.axis : glm::normalize(m.axis)) {
    // Turns take the axis as angleAxis() does, divided by its length once more.
    const float len = glm::length(axis);
    canTurn = !(len < 1e-8f);
    if (canTurn)
        turnAxis = axis / len;
    if (type == MotionType::Tilt)
        tilt = angleAxis(amplitude, axis);
    if (type == MotionType::Circle) {
        // Starts from a coordinate axis that is not nearly parallel to the circle's axis, since
        // the projection below would otherwise shrink towards zero. Axis (0, 1, 0) gives across
        // (1, 0, 0) and across2 (0, 0, -1).
        glm::vec3 u = std::abs(axis.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
        across = glm::normalize(u - axis * glm::dot(u, axis));
        across2 = glm::cross(axis, across);
    }
}

bool Motion::movesPosition() const {
    return type == MotionType::Slide || type == MotionType::Bob || type == MotionType::Hop ||
           type == MotionType::Circle || type == MotionType::Path;
}

bool Motion::turns() const {
    return type == MotionType::Spin || type == MotionType::Swing || type == MotionType::Tilt ||
           (type == MotionType::Path && !rotations.empty());
}

bool Motion::scales() const {
    return type == MotionType::Pulse;
}

// Failures are cached like successes, so a corrected file is only read after clearCache(). The
// lock is not held while reading and parsing: two threads may both load the same file, and the
// later result stays in the cache.
AnimationDescription::Parsed AnimationDescription::load(std::string_view name) {
    if (auto bad = assetNameError(name); !bad.empty()) {
        Parsed refused;
        refused.error = bad;
        return refused;
    }
    auto file = assetPath("anim", name);
    const std::string key = file.string();
    {
        std::lock_guard lock(cacheMutex());
        if (auto it = cache().find(key); it != cache().end())
            return it->second;
    }
    Parsed p;
    JsonFile f = readJsonFile(file);
    if (!f.ok())
        p.error = f.error;
    else
        p = parseAnimationDescription(f.value, std::string(name), key);
    std::lock_guard lock(cacheMutex());
    cache()[key] = p;
    return p;
}

void AnimationDescription::clearCache() {
    std::lock_guard lock(cacheMutex());
    cache().clear();
}

const AnimationState* AnimationDescription::find(std::string_view name) const {
    const int i = indexOf(name);
    return i < 0 ? nullptr : &states_[std::size_t(i)];
}

int AnimationDescription::indexOf(std::string_view name) const {
    for (std::size_t i = 0; i < states_.size(); ++i)
        if (states_[i].name == name)
            return int(i);
    return -1;
}

namespace {

// A path motion's pose `t` seconds into its state (kept out of the common motions' way).
void followPath(const Motion& m, float t, LocalPose& pose) {
    // Needs at least one point and, if there are rotations, one for each point, because both lists
    // are read with the same index.
    const std::size_t n = m.points.size();
    if (n == 1) { // a point to stay at, whatever the time
        pose.position = m.points[0];
        if (!m.rotations.empty())
            pose.rotation = m.rotations[0];
        return;
    }
    // Counts runs through the path. Without a positive duration the pose is the path's end.
    float run = m.duration > 0 ? (t / m.duration) + m.phase : 1;
    float f = std::clamp(run - std::floor(run), 0.0f, 1.0f);
    if (run >= 1 && f == 0)
        f = 1; // a run that has just ended stays at its end (states that do not loop)
    float x = f * float(n - 1);
    // Capped so that i + 1 exists at the very end. With four points, f = 0.5 gives x = 1.5,
    // segment 1, halfway; f = 1 gives x = 3, segment 2, local 1, the last point.
    std::size_t i = std::min(std::size_t(x), n - 2);
    float local = x - float(i);
    if (m.smooth) {
        // The first and last segments lack an outer neighbour, so their own end point stands in
        // for it.
        glm::vec3 p0 = m.points[i == 0 ? 0 : i - 1];
        glm::vec3 p3 = m.points[std::min(i + 2, n - 1)];
        pose.position = catmullRom(p0, m.points[i], m.points[i + 1], p3, local);
    } else {
        pose.position = glm::mix(m.points[i], m.points[i + 1], local);
    }
    if (!m.rotations.empty())
        pose.rotation = glm::slerp(m.rotations[i], m.rotations[i + 1], local);
}

// AnimationDescription::apply() with the motion prepared: p is motions[p.motion], and
// `sines` the state's shared sines, when p has one. Inlined into the posing loop.
[[gnu::always_inline]] inline void applyPrepared(const Motion* motions, const PreparedMotion& p,
                                                 float t, const LocalPose& rest, LocalPose& pose,
                                                 const float* sines) {
    const float tau = glm::two_pi<float>();
    const float cycle = p.speed * t + p.phase; // in cycles
    // `sines` may be null as long as sharedSine is negative, as in apply().
    auto sine = [&] { return p.sharedSine >= 0 ? sines[p.sharedSine] : std::sin(tau * cycle); };
    const glm::vec3 axis = p.axis;
    // What angleAxis() gives for `degrees` about the motion's axis.
    auto turn = [&](float degrees) {
        return p.canTurn ? glm::angleAxis(glm::radians(degrees), p.turnAxis)
                         : glm::quat(1, 0, 0, 0);
    };
    // Offsets run along the target's own axes as it stands at rest.
    auto along = [&](glm::vec3 localOffset) { return rest.rotation * localOffset; };
    switch (p.type) {
    case MotionType::Spin:
        // Spin's speed is in degrees per second, while the other cyclic motions take cycles per
        // second. Speed 90 and phase 0.25 at t = 1 give 90 + 90 = 180 degrees.
        pose.rotation = pose.rotation * turn(p.speed * t + p.phaseDegrees);
        break;
    case MotionType::Swing:
        pose.rotation = pose.rotation * turn(p.amplitude * sine());
        break;
    case MotionType::Tilt:
        pose.rotation = pose.rotation * p.tilt;
        break;
    case MotionType::Slide: // from rest towards +axis, back through rest to −axis
        // The quarter cycle makes the slide begin at rest: cycle 0 gives 0, 0.25 gives +1, 0.5
        // gives 0 and 0.75 gives -1.
        pose.position += along(axis * (p.amplitude * pingPong(cycle + 0.25f)));
        break;
    case MotionType::Bob:
        pose.position += along(axis * (p.amplitude * sine()));
        break;
    case MotionType::Hop:
        // The absolute half-speed sine makes one hop per cycle, at rest on whole cycles and
        // highest at 0.5.
        pose.position += along(axis * (p.amplitude * std::abs(std::sin(glm::pi<float>() * cycle))));
        break;
    case MotionType::Pulse:
        // Multiplies the scale, so pulses build on the rest scale. Axis (1, 0, 1) with amplitude
        // 0.1 moves x and z between 0.9 and 1.1 times and leaves y alone.
        pose.scale *= glm::vec3(1) + axis * (p.amplitude * sine());
        break;
    case MotionType::Circle: {
        float a = tau * cycle;
        // The target circles around its rest position, so at cycle 0 it already stands `amplitude`
        // away along `across`.
        pose.position += along(p.amplitude * (std::cos(a) * p.across + std::sin(a) * p.across2));
        break;
    }
    case MotionType::Path:
        // A path sets the position, and the rotation if it has any, instead of adding to it, so it
        // replaces what earlier motions of this target did. Its points stay in the original
        // motion, found through p.motion.
        followPath(motions[p.motion], t, pose);
        break;
    }
}

} // namespace

// Prepares the motion anew on each call, which pose() avoids. It changes `pose` as it stands and
// does not reset it to rest.
void AnimationDescription::apply(const Motion& m, float t, const LocalPose& rest, LocalPose& pose) {
    applyPrepared(&m, PreparedMotion(m), t, rest, pose, nullptr);
}

// `state` must be a valid index, and `out` must have room for every target.
void AnimationDescription::pose(std::size_t state, float t, std::span<const PoseTarget> targets,
                                std::span<LocalPose> out) const {
    const AnimationState& s = states_[state];
    const PreparedState& ps = prepared_[state];
    // A state that does not loop holds its final pose once its duration has passed.
    if (!s.loop)
        t = std::min(t, s.duration);
    float sines[PreparedState::maxSharedSines];
    // x is the speed and y the phase. The formula must stay the same as the one in
    // applyPrepared(), or sharing a sine would change the pose.
    for (std::size_t i = 0; i < ps.sharedSines.size(); ++i)
        sines[i] = std::sin(glm::two_pi<float>() * (ps.sharedSines[i].x * t + ps.sharedSines[i].y));
    const PreparedMotion* motions = ps.motions.data();
    const std::uint32_t* first = ps.firstOfTarget.data();
    for (std::size_t k = 0; k < targets.size(); ++k) {
        const PoseTarget& target = targets[k];
        LocalPose& pose = out[k];
        // Starting from rest on every call keeps offsets from piling up over frames, and leaves a
        // target without motions in this state at rest.
        pose = target.rest;
        for (std::uint32_t i = first[target.index]; i < first[target.index + 1]; ++i)
            applyPrepared(s.motions.data(), motions[i], t, target.rest, pose, sines);
    }
}

} // namespace engine
