/*
 * Turns parsed JSON into a checked AnimationDescription, or into one error line that names the
 * offending place. parseAnimationDescription walks the object from the top down through one
 * Reader, whose path grows and shrinks with its Scope objects, so a failure at any depth can
 * report where it is. Reading stops at the first failure, and no description is built. Rules that
 * span states, such as a next that names another state, wait until the states have all been read,
 * and the defaults that depend on them are filled in there too.
 */
#include "engine/anim/detail/AnimationJson.hpp"

#include "engine/assets/AssetFiles.hpp"
#include "engine/core/base/Math.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace engine {

namespace {

using Json = nlohmann::json;

// Serves both the lookup of a type and the list of names in its error message, in this order. A
// new motion needs the count raised too; a count larger than the list would leave an entry with an
// empty name, which matches an empty "type" as Spin.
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

    // Keeps the first error only and returns false, so a check can end with return fail(...). The
    // path is joined while the caller's Scope objects are still alive: the segments states, jump
    // and blend give /states/jump/blend between the file and the reason.
    bool fail(const std::string& reason) {
        if (error.empty()) {
            std::string p;
            for (const auto& s : path)
                p += "/" + s;
            error = file + ": " + (p.empty() ? "/" : p) + ": " + reason;
        }
        return false;
    }
    // Adds one path segment for the length of a block. Scopes must nest, since the destructor pops
    // whatever segment is last.
    struct Scope {
        Reader& r;
        Scope(Reader& reader, std::string segment) : r(reader) {
            r.path.push_back(std::move(segment));
        }
        ~Scope() { r.path.pop_back(); }
    };

    // An absent key is success and leaves out as it was, so the field's initialiser acts as the
    // default; flag, text and the keyed vec3 and vec3List do the same. The contains test has to
    // come first, because operator[] on a const object must not be asked for a missing key.
    bool number(const Json& j, const char* key, float& out) {
        if (!j.contains(key))
            return true;
        Scope s(*this, key);
        if (!j[key].is_number())
            return fail("expected a number, got " + jsonExcerpt(j[key]));
        out = j[key].get<float>();
        // Tested after the narrowing: 1e39 is a fine double but infinite as a float.
        if (!std::isfinite(out))
            return fail("expected a finite number");
        return true;
    }
    bool flag(const Json& j, const char* key, bool& out) {
        if (!j.contains(key))
            return true;
        Scope s(*this, key);
        if (!j[key].is_boolean())
            return fail("expected true or false, got " + jsonExcerpt(j[key]));
        out = j[key].get<bool>();
        return true;
    }
    bool text(const Json& j, const char* key, std::string& out) {
        if (!j.contains(key))
            return true;
        Scope s(*this, key);
        if (!j[key].is_string())
            return fail("expected text, got " + jsonExcerpt(j[key]));
        out = j[key].get<std::string>();
        return true;
    }
    bool vec3(const Json& j, glm::vec3& out) {
        if (!j.is_array() || j.size() != 3 || !j[0].is_number() || !j[1].is_number() ||
            !j[2].is_number())
            return fail("expected a list of 3 numbers, got " + jsonExcerpt(j));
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
            return fail("expected a list of points, got " + jsonExcerpt(j[key]));
        out.clear();
        for (std::size_t i = 0; i < j[key].size(); ++i) {
            // The index joins the path, so a bad third point is reported at points/2.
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
            return fail("expected a motion object, got " + jsonExcerpt(j));
        static const std::array<std::string_view, 14> keys{
            "type",   "target",    "axis",     "speed",  "amplitude", "phase",       "optional",
            "points", "rotations", "duration", "smooth", "comment",   "description", "name"};
        // "comment", "description" and "name" are accepted but not read. A key outside the list is
        // an error, so a misspelt "ampltude" is reported instead of silently leaving the amplitude
        // at its default.
        for (const auto& [key, value] : j.items())
            if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
                Scope s(*this, key);
                return fail("unknown key \"" + key + "\"");
            }
        std::string type;
        {
            // The block closes this scope before the other keys are read, or "type" would stay in
            // their paths.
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
        // The axis default must be in place by now, as an absent "axis" keeps it; a bob keeps the
        // Y axis of Motion's initialiser. The chain stops at the first key that fails.
        if (!text(j, "target", m.target) || !vec3(j, "axis", m.axis) ||
            !number(j, "speed", m.speed) || !number(j, "amplitude", m.amplitude) ||
            !number(j, "phase", m.phase) || !flag(j, "optional", m.optional) ||
            !number(j, "duration", m.duration) || !flag(j, "smooth", m.smooth) ||
            !vec3List(j, "points", m.points))
            return false;
        // An axis of almost no length gives no direction to turn or move along. A pulse is let
        // through because it takes its axis as an amount for each scale axis.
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
            // Rotation i belongs to point i, so the counts must agree.
            if (!euler.empty() && euler.size() != m.points.size()) {
                Scope s(*this, "rotations");
                return fail("give as many rotations as points, or none");
            }
            for (glm::vec3 e : euler)
                m.rotations.push_back(eulerToQuat(e));
            // Zero passes: it stands for a duration not given, which parseAnimationDescription
            // fills in once the state's own is known.
            if (m.duration < 0) {
                Scope s(*this, "duration");
                return fail("the duration must not be negative");
            }
        }
        return true;
    }

    bool state(const std::string& name, const Json& j, AnimationState& st) {
        if (!j.is_object())
            return fail("expected a state object, got " + jsonExcerpt(j));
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
        // The initial duration is 0, so leaving the key out fails here as well. Animator::advance
        // subtracts the duration when it hands over, and a zero one would pass through the state
        // without using up time.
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

} // namespace

AnimationDescription::Parsed parseAnimationDescription(const Json& j, std::string name,
                                                       const std::string& file) {
    Reader r{file, {}, {}};
    AnimationDescription::Parsed out;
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
    // An empty object is refused too, because states.front() below needs at least one state.
    if (!j.contains("states") || !j["states"].is_object() || j["states"].empty()) {
        Reader::Scope s(r, "states");
        r.fail("a description needs an object of states");
        out.error = r.error;
        return out;
    }
    std::vector<AnimationState> states;
    {
        Reader::Scope s(r, "states");
        // nlohmann::json keeps object keys sorted, so states come in the order of their names, not
        // of the file: with run written before idle, idle is still states.front().
        for (const auto& [stateName, value] : j["states"].items()) {
            Reader::Scope ss(r, stateName);
            AnimationState st;
            if (!r.state(stateName, value, st)) {
                out.error = r.error;
                return out;
            }
            states.push_back(std::move(st));
        }
    }
    // Refers to states, so it may only be used before that vector is moved into the description.
    auto known = [&](const std::string& state) {
        return std::any_of(states.begin(), states.end(),
                           [&](const AnimationState& s) { return s.name == state; });
    };
    std::string defaultState;
    if (!r.text(j, "defaultState", defaultState)) {
        out.error = r.error;
        return out;
    }
    if (defaultState.empty())
        defaultState = states.front().name;
    if (!known(defaultState)) {
        Reader::Scope s(r, "defaultState");
        r.fail("no state \"" + defaultState + "\"");
        out.error = r.error;
        return out;
    }
    // A second pass, since a next may name a state read later. Looping states get a next too, so
    // the field names a real state in each of them.
    for (AnimationState& st : states) {
        if (st.next.empty())
            st.next = defaultState;
        if (!known(st.next)) {
            Reader::Scope s(r, "states");
            Reader::Scope ss(r, st.name);
            Reader::Scope sn(r, "next");
            r.fail("no state \"" + st.next + "\"");
            out.error = r.error;
            return out;
        }
        // A path without a duration takes its state's: 0.6 in a state of 0.6 seconds, 1 in a
        // looping state that gives none.
        for (Motion& m : st.motions)
            if (m.type == MotionType::Path && m.duration == 0)
                m.duration = st.duration > 0 ? st.duration : 1;
    }
    out.description = std::make_shared<const AnimationDescription>(
        std::move(name), std::move(defaultState), std::move(states));
    return out;
}

} // namespace engine
