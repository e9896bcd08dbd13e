#include "engine/anim/AnimationDescription.hpp"

#include "engine/services/Assets.hpp"
#include "engine/core/Math.hpp"

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <mutex>
#include <utility>

namespace engine {

namespace {

using Json = nlohmann::json;

constexpr std::array<std::pair<std::string_view, MotionType>, 9> motionNames{{
    {"spin", MotionType::Spin},
    {"swing", MotionType::Swing},
    {"tilt", MotionType::Tilt},
    {"slide", MotionType::Slide},
    {"bob", MotionType::Bob},
    {"hop", MotionType::Hop},
    {"pulse", MotionType::Pulse},
    {"circle", MotionType::Circle},
    {"path", MotionType::Path},
}};

// Reading with the JSON path of what is read, for error lines.
struct Reader {
    const std::string& file;
    std::vector<std::string> path;
    std::string error;

    bool fail(const std::string& reason) {
        if (error.empty()) {
            std::string p;
            for (const auto& s : path)
                p += "/" + s;
            error = file + ": " + (p.empty() ? "/" : p) + ": " + reason;
        }
        return false;
    }
    struct Scope {
        Reader& r;
        Scope(Reader& reader, std::string segment) : r(reader) {
            r.path.push_back(std::move(segment));
        }
        ~Scope() { r.path.pop_back(); }
    };

    bool number(const Json& j, const char* key, float& out) {
        if (!j.contains(key))
            return true;
        Scope s(*this, key);
        if (!j[key].is_number())
            return fail("expected a number, got " + j[key].dump());
        out = j[key].get<float>();
        if (!std::isfinite(out))
            return fail("expected a finite number");
        return true;
    }
    bool flag(const Json& j, const char* key, bool& out) {
        if (!j.contains(key))
            return true;
        Scope s(*this, key);
        if (!j[key].is_boolean())
            return fail("expected true or false, got " + j[key].dump());
        out = j[key].get<bool>();
        return true;
    }
    bool text(const Json& j, const char* key, std::string& out) {
        if (!j.contains(key))
            return true;
        Scope s(*this, key);
        if (!j[key].is_string())
            return fail("expected text, got " + j[key].dump());
        out = j[key].get<std::string>();
        return true;
    }
    bool vec3(const Json& j, glm::vec3& out) {
        if (!j.is_array() || j.size() != 3 || !j[0].is_number() || !j[1].is_number() ||
            !j[2].is_number())
            return fail("expected a list of 3 numbers, got " + j.dump());
        out = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
        return true;
    }
    bool vec3(const Json& j, const char* key, glm::vec3& out) {
        if (!j.contains(key))
            return true;
        Scope s(*this, key);
        return vec3(j[key], out);
    }
    bool vec3List(const Json& j, const char* key, std::vector<glm::vec3>& out) {
        if (!j.contains(key))
            return true;
        Scope s(*this, key);
        if (!j[key].is_array())
            return fail("expected a list of points, got " + j[key].dump());
        out.clear();
        for (std::size_t i = 0; i < j[key].size(); ++i) {
            Scope si(*this, std::to_string(i));
            glm::vec3 v;
            if (!vec3(j[key][i], v))
                return false;
            out.push_back(v);
        }
        return true;
    }

    bool motion(const Json& j, Motion& m) {
        if (!j.is_object())
            return fail("expected a motion object, got " + j.dump());
        static const std::array<std::string_view, 14> keys{
            "type",   "target",    "axis",     "speed",  "amplitude", "phase",       "optional",
            "points", "rotations", "duration", "smooth", "comment",   "description", "name"};
        for (const auto& [key, value] : j.items())
            if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
                Scope s(*this, key);
                return fail("unknown key \"" + key + "\"");
            }
        std::string type;
        {
            Scope s(*this, "type");
            if (!j.contains("type") || !j["type"].is_string())
                return fail("a motion needs a \"type\"");
            type = j["type"].get<std::string>();
            bool known = false;
            for (const auto& [n, t] : motionNames)
                if (n == type) {
                    m.type = t;
                    known = true;
                }
            if (!known) {
                std::string names;
                for (const auto& [n, t] : motionNames)
                    names += (names.empty() ? "" : ", ") + std::string(n);
                return fail("unknown motion \"" + type + "\" (one of " + names + ")");
            }
        }
        // Axes that suit each motion when none is given.
        if (m.type == MotionType::Pulse)
            m.axis = {1, 1, 1};
        else if (m.type == MotionType::Circle)
            m.axis = {0, 0, 1};
        else if (m.type == MotionType::Slide)
            m.axis = {1, 0, 0};
        if (!text(j, "target", m.target) || !vec3(j, "axis", m.axis) ||
            !number(j, "speed", m.speed) || !number(j, "amplitude", m.amplitude) ||
            !number(j, "phase", m.phase) || !flag(j, "optional", m.optional) ||
            !number(j, "duration", m.duration) || !flag(j, "smooth", m.smooth) ||
            !vec3List(j, "points", m.points))
            return false;
        if (m.type != MotionType::Pulse && glm::length(m.axis) < 1e-6f) {
            Scope s(*this, "axis");
            return fail("the axis must not be zero");
        }
        if (m.type == MotionType::Path) {
            if (m.points.empty()) {
                Scope s(*this, "points");
                return fail("a path needs at least one point");
            }
            std::vector<glm::vec3> euler;
            if (!vec3List(j, "rotations", euler))
                return false;
            if (!euler.empty() && euler.size() != m.points.size()) {
                Scope s(*this, "rotations");
                return fail("give as many rotations as points, or none");
            }
            for (glm::vec3 e : euler)
                m.rotations.push_back(eulerToQuat(e));
            if (m.duration < 0) {
                Scope s(*this, "duration");
                return fail("the duration must not be negative");
            }
        }
        return true;
    }

    bool state(const std::string& name, const Json& j, AnimationState& st) {
        if (!j.is_object())
            return fail("expected a state object, got " + j.dump());
        for (const auto& [key, value] : j.items())
            if (key != "loop" && key != "duration" && key != "next" && key != "blend" &&
                key != "motions" && key != "comment") {
                Scope s(*this, key);
                return fail("unknown key \"" + key + "\"");
            }
        st.name = name;
        if (!flag(j, "loop", st.loop) || !number(j, "duration", st.duration) ||
            !text(j, "next", st.next) || !number(j, "blend", st.blend))
            return false;
        if (!st.loop && !(st.duration > 0)) {
            Scope s(*this, "duration");
            return fail("a state that does not loop needs a duration above 0");
        }
        if (st.blend < 0) {
            Scope s(*this, "blend");
            return fail("the blend must not be negative");
        }
        if (j.contains("motions")) {
            Scope s(*this, "motions");
            if (!j["motions"].is_array())
                return fail("expected a list of motions");
            for (std::size_t i = 0; i < j["motions"].size(); ++i) {
                Scope si(*this, std::to_string(i));
                Motion m;
                if (!motion(j["motions"][i], m))
                    return false;
                st.motions.push_back(std::move(m));
            }
        }
        return true;
    }
};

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

AnimationDescription::Parsed AnimationDescription::parse(const Json& j, std::string name,
                                                         const std::string& file) {
    Reader r{file, {}, {}};
    Parsed out;
    auto d = std::make_shared<AnimationDescription>();
    d->name_ = std::move(name);
    if (!j.is_object()) {
        r.fail("expected an object with \"states\"");
        out.error = r.error;
        return out;
    }
    for (const auto& [key, value] : j.items())
        if (key != "defaultState" && key != "states" && key != "comment") {
            Reader::Scope s(r, key);
            r.fail("unknown key \"" + key + "\"");
            out.error = r.error;
            return out;
        }
    if (!j.contains("states") || !j["states"].is_object() || j["states"].empty()) {
        Reader::Scope s(r, "states");
        r.fail("a description needs an object of states");
        out.error = r.error;
        return out;
    }
    {
        Reader::Scope s(r, "states");
        for (const auto& [stateName, value] : j["states"].items()) {
            Reader::Scope ss(r, stateName);
            AnimationState st;
            if (!r.state(stateName, value, st)) {
                out.error = r.error;
                return out;
            }
            d->states_.push_back(std::move(st));
        }
    }
    if (!r.text(j, "defaultState", d->defaultState_)) {
        out.error = r.error;
        return out;
    }
    if (d->defaultState_.empty())
        d->defaultState_ = d->states_.front().name;
    if (!d->find(d->defaultState_)) {
        Reader::Scope s(r, "defaultState");
        r.fail("no state \"" + d->defaultState_ + "\"");
        out.error = r.error;
        return out;
    }
    for (std::size_t i = 0; i < d->states_.size(); ++i) {
        AnimationState& st = d->states_[i];
        if (st.next.empty())
            st.next = d->defaultState_;
        if (!d->find(st.next)) {
            Reader::Scope s(r, "states");
            Reader::Scope ss(r, st.name);
            Reader::Scope sn(r, "next");
            r.fail("no state \"" + st.next + "\"");
            out.error = r.error;
            return out;
        }
        for (Motion& m : st.motions) {
            if (m.type == MotionType::Path && m.duration == 0)
                m.duration = st.duration > 0 ? st.duration : 1;
            if (std::find(d->targets_.begin(), d->targets_.end(), m.target) == d->targets_.end())
                d->targets_.push_back(m.target);
        }
    }
    out.description = std::move(d);
    return out;
}

AnimationDescription::Parsed AnimationDescription::load(std::string_view name) {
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
        p = parse(f.value, std::string(name), key);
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
