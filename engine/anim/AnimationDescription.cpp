#include "engine/anim/AnimationDescription.hpp"

#include "engine/anim/detail/AnimationJson.hpp"
#include "engine/assets/AssetFiles.hpp"
#include "engine/core/Math.hpp"
#include "engine/services/Assets.hpp"

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <utility>

namespace engine {

namespace {

// Ping-pong from −1 to 1 and back once per unit of `x`.
float pingPong(float x) {
    float f = x - std::floor(x);
    return f < 0.5f ? -1 + 4 * f : 3 - 4 * f;
}

glm::vec3 catmullRom(glm::vec3 p0, glm::vec3 p1, glm::vec3 p2, glm::vec3 p3, float t) {
    float t2 = t * t, t3 = t2 * t;
    return 0.5f * ((2.0f * p1) + (-p0 + p2) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                   (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t3);
}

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
    for (const AnimationState& st : states_)
        for (const Motion& m : st.motions)
            if (std::find(targets_.begin(), targets_.end(), m.target) == targets_.end())
                targets_.push_back(m.target);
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
    for (const auto& s : states_)
        if (s.name == name)
            return &s;
    return nullptr;
}

void AnimationDescription::apply(const Motion& m, float t, const LocalPose& rest, LocalPose& pose) {
    const float tau = glm::two_pi<float>();
    const float cycle = m.speed * t + m.phase; // in cycles
    const glm::vec3 axis = m.type == MotionType::Pulse ? m.axis : glm::normalize(m.axis);
    // Offsets run along the target's own axes as it stands at rest.
    auto along = [&](glm::vec3 localOffset) { return rest.rotation * localOffset; };
    switch (m.type) {
    case MotionType::Spin:
        pose.rotation = pose.rotation * angleAxis(m.speed * t + m.phase * 360.0f, axis);
        break;
    case MotionType::Swing:
        pose.rotation = pose.rotation * angleAxis(m.amplitude * std::sin(tau * cycle), axis);
        break;
    case MotionType::Tilt:
        pose.rotation = pose.rotation * angleAxis(m.amplitude, axis);
        break;
    case MotionType::Slide: // from rest towards +axis, back through rest to −axis
        pose.position += along(axis * (m.amplitude * pingPong(cycle + 0.25f)));
        break;
    case MotionType::Bob:
        pose.position += along(axis * (m.amplitude * std::sin(tau * cycle)));
        break;
    case MotionType::Hop:
        pose.position += along(axis * (m.amplitude * std::abs(std::sin(glm::pi<float>() * cycle))));
        break;
    case MotionType::Pulse:
        pose.scale *= glm::vec3(1) + axis * (m.amplitude * std::sin(tau * cycle));
        break;
    case MotionType::Circle: {
        // Two directions across the axis.
        glm::vec3 u = std::abs(axis.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
        u = glm::normalize(u - axis * glm::dot(u, axis));
        glm::vec3 v = glm::cross(axis, u);
        float a = tau * cycle;
        pose.position += along(m.amplitude * (std::cos(a) * u + std::sin(a) * v));
        break;
    }
    case MotionType::Path: {
        const std::size_t n = m.points.size();
        float run = m.duration > 0 ? (t / m.duration) + m.phase : 1;
        float f = std::clamp(run - std::floor(run), 0.0f, 1.0f);
        if (run >= 1 && f == 0)
            f = 1; // a run that has just ended stays at its end (states that do not loop)
        if (n == 1) {
            pose.position = m.points[0];
            if (!m.rotations.empty())
                pose.rotation = m.rotations[0];
            break;
        }
        float x = f * float(n - 1);
        std::size_t i = std::min(std::size_t(x), n - 2);
        float local = x - float(i);
        if (m.smooth) {
            glm::vec3 p0 = m.points[i == 0 ? 0 : i - 1];
            glm::vec3 p3 = m.points[std::min(i + 2, n - 1)];
            pose.position = catmullRom(p0, m.points[i], m.points[i + 1], p3, local);
        } else {
            pose.position = glm::mix(m.points[i], m.points[i + 1], local);
        }
        if (!m.rotations.empty())
            pose.rotation = glm::slerp(m.rotations[i], m.rotations[i + 1], local);
        break;
    }
    }
}

} // namespace engine
