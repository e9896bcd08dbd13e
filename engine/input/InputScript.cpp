/*
 * Turns a JSON list of timed actions into raw input events. Reading checks each action by itself
 * and schedules a closure for each valid one; a faulty action is recorded and logged while the
 * rest still play. On each advance the due closures run in time order, push events into the
 * InputSystem and may schedule follow-ups, such as a release or the next move of a drag.
 * Follow-ups wait for a later advance call, which keeps a press and its release apart.
 */
#include "engine/input/InputScript.hpp"

#include "engine/assets/AssetFiles.hpp"
#include "engine/core/base/Log.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/input/InputSystem.hpp"
#include "engine/services/Assets.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

namespace engine {

namespace {

using Json = nlohmann::json;
using Kind = InputEvent::Kind;

// Messages quote at most this much of a text the script gave; a parse error, which says
// where before it quotes, somewhat more.
constexpr std::size_t kQuoteChars = 80;
constexpr std::size_t kParseErrorChars = 240;

std::string cut(std::string_view text, std::size_t most = kQuoteChars) {
    return text.size() <= most ? std::string(text) : std::string(text.substr(0, most)) + "...";
}

// A parse failure of one action.
struct BadAction {
    // Thrown by the parsing helpers and caught per action in InputScriptReader::read, which puts
    // the action's JSON path in front.
    std::string reason;
};

// The fallback covers only an absent key; a null or a string is an error. Negative values are
// refused because every caller reads a time or a length of time.
double number(const Json& a, const char* key, double fallback) {
    if (!a.contains(key))
        return fallback;
    if (!a[key].is_number())
        throw BadAction{std::string("\"") + key + "\" must be a number"};
    double v = a[key].get<double>();
    if (v < 0)
        throw BadAction{std::string("\"") + key + "\" must not be negative"};
    return v;
}

// Negative coordinates pass, as "by" offsets and joystick values need them.
glm::vec2 point(const Json& j, const char* what) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number())
        throw BadAction{std::string("\"") + what + "\" must be [x, y] in pixels"};
    return {j[0].get<float>(), j[1].get<float>()};
}

// A name that resolves to None is refused like an unknown one, so no step queues an event without
// a key.
KeyCode keyOf(const Json& j) {
    if (!j.is_string())
        throw BadAction{"a key is named by a string (\"Space\", \"LeftArrow\")"};
    auto k = keyCodeFromName(j.get<std::string>());
    if (!k || *k == KeyCode::None)
        throw BadAction{"unknown key \"" + cut(j.get<std::string>()) + "\""};
    return *k;
}

// A JSON integer within [least, most]. Compared before narrowing: get<int>() of
// 4294967296 is 0.
std::optional<int> wholeIn(const Json& j, int least, int most) {
    // is_number_integer() is also true for unsigned values, so this case must come first:
    // 18446744073709551615 read as a signed 64-bit integer would be -1.
    if (j.is_number_unsigned()) {
        auto v = j.get<std::uint64_t>();
        // A negative `least` would become huge when cast to unsigned, so the lower bound counts
        // only when positive. `most` is cast without such a test and must not be negative.
        if (v > std::uint64_t(most) || (least > 0 && v < std::uint64_t(least)))
            return std::nullopt;
        return int(v);
    }
    // Floating-point numbers are refused even when whole: 1.0 gives nothing.
    if (!j.is_number_integer())
        return std::nullopt;
    auto v = j.get<std::int64_t>();
    if (v < least || v > most)
        return std::nullopt;
    return int(v);
}

struct Pointer {
    bool touch = false;
    int finger = 0;
    int button = 0;
};

// Defaults to the mouse, finger 0 and the left button. Runs for each action before its kind is
// known, so a bad "finger" rejects even a key action.
Pointer pointerOf(const Json& a) {
    Pointer p;
    if (a.contains("pointer")) {
        const Json& v = a["pointer"];
        // A value that is not a string equals neither name and so ends in the same error.
        if (v == "touch")
            p.touch = true;
        else if (v != "mouse")
            throw BadAction{"\"pointer\" is \"mouse\" or \"touch\""};
    }
    if (a.contains("finger")) {
        auto finger = wholeIn(a["finger"], 0, std::numeric_limits<int>::max());
        if (!finger)
            throw BadAction{"\"finger\" must be a whole number from 0"};
        p.finger = *finger;
    }
    if (a.contains("button")) {
        auto button = wholeIn(a["button"], 0, 2);
        if (!button)
            throw BadAction{"\"button\" is 0 (left), 1 (right) or 2 (middle)"};
        p.button = *button;
    }
    return p;
}

// `what` is 'd' for down and 'm' for move; any other letter means up.
InputEvent pointerEvent(const Pointer& p, char what, glm::vec2 pos) {
    InputEvent e;
    e.position = pos;
    e.button = p.button;
    e.finger = p.finger;
    if (p.touch)
        e.kind = what == 'd' ? Kind::FingerDown : what == 'm' ? Kind::FingerMove : Kind::FingerUp;
    else
        e.kind = what == 'd' ? Kind::MouseDown : what == 'm' ? Kind::MouseMove : Kind::MouseUp;
    return e;
}

// The mouse is brought to the spot before its button goes down. A finger has no place on the
// screen until it lands, so a touch gets no move.
void pressAt(InputSystem& in, const Pointer& p, glm::vec2 pos) {
    if (!p.touch)
        in.push(pointerEvent(p, 'm', pos));
    in.push(pointerEvent(p, 'd', pos));
}

// Finds the object at `path` and its screen point; nothing when it is not shown.
std::optional<glm::vec2> locate(InputSystem& in, const std::string& path, std::string& why) {
    GameObject* obj = GameObject::find(path);
    if (!obj) {
        why = "no shown object at \"" + cut(path) + "\"";
        return std::nullopt;
    }
    // An object can be found and still have no screen point; callers treat both as a failure, and
    // `why` tells them apart.
    auto p = in.locate(*obj);
    if (!p)
        why = "\"" + cut(path) + "\" has no point on the screen";
    return p;
}

void warn(const std::string& source, const std::string& what) {
    Log::warning("input script " + source + ": " + what);
}

// Holds copies of all a press needs, because the JSON document is gone by the time the step runs.
// `where` is the action's JSON path, for warnings.
struct PressSpec {
    std::string path;
    Pointer pointer;
    double hold = 0;
    double until = 0; // look for the object until this time
    std::string where;
    // Shared by the steps of one script, so the closures carry a pointer and not their own copy of
    // the name.
    std::shared_ptr<const std::string> source;
};

// Looks the object up when the step runs, so it may appear after the script has started. While it
// is not found and time remains, the same try is scheduled again for the current time, which means
// the next advance call. With "at" 2 and "within" 1 it keeps trying until 3 seconds, then warns
// and gives up.
void tryPress(InputScript::Context& c, const PressSpec& spec) {
    std::string why;
    auto pos = locate(c.input, spec.path, why);
    if (!pos) {
        // The tiny margin keeps a rounding error from allowing another try once the deadline is
        // reached. Without "within" the deadline is "at" itself.
        if (c.now + 1e-9 < spec.until)
            c.later(c.now, [spec](InputScript::Context& c2) { tryPress(c2, spec); });
        else
            warn(*spec.source, spec.where + ": cannot press: " + why);
        return;
    }
    pressAt(c.input, spec.pointer, *pos);
    // The release goes to the point that was pressed, even if the object has moved or vanished
    // since. With a hold of 0 it still waits for the next advance call.
    glm::vec2 p = *pos;
    Pointer ptr = spec.pointer;
    c.later(c.now + spec.hold,
            [ptr, p](InputScript::Context& c2) { c2.input.push(pointerEvent(ptr, 'u', p)); });
}

// The start is either `path` or `from`, the end either `to` or `by`. startDrag dereferences `by`
// whenever `to` is empty, so the reader must have set one of them.
struct DragSpec {
    std::string path;
    std::optional<glm::vec2> from, to, by;
    Pointer pointer;
    double duration = 0.25;
    std::string where;
    std::shared_ptr<const std::string> source;
};

// Makes one move per advance call. The point depends on elapsed time and not on the number of
// calls: dragging from (100, 0) to (300, 0) over 0.25 seconds, a call 0.125 seconds after `t0` has
// k = 0.5 and moves to (200, 0).
void dragMove(InputScript::Context& c, const Pointer& ptr, glm::vec2 start, glm::vec2 end,
              double t0, double duration) {
    // A zero duration goes straight to the end instead of dividing by zero, and a late call is
    // held at the end instead of overshooting it.
    double k = duration <= 0 ? 1.0 : std::min(1.0, (c.now - t0) / duration);
    glm::vec2 p = start + (end - start) * float(k);
    c.input.push(pointerEvent(ptr, 'm', p));
    // Both branches schedule for the current time, hence the next advance call. The release thus
    // comes one call after the move that reached the end.
    if (k < 1.0)
        c.later(c.now,
                [=](InputScript::Context& c2) { dragMove(c2, ptr, start, end, t0, duration); });
    else
        c.later(c.now, [ptr, end](InputScript::Context& c2) {
            c2.input.push(pointerEvent(ptr, 'u', end));
        });
}

// Unlike a press, a drag looks for its object once and warns at the first miss.
void startDrag(InputScript::Context& c, const DragSpec& spec) {
    glm::vec2 start;
    if (spec.from) {
        start = *spec.from;
    } else {
        std::string why;
        auto pos = locate(c.input, spec.path, why);
        if (!pos) {
            warn(*spec.source, spec.where + ": cannot drag: " + why);
            return;
        }
        start = *pos;
    }
    // `to` is a point on the screen, `by` an offset from the start: from (50, 50), a `by` of (0,
    // 100) ends at (50, 150).
    glm::vec2 end = spec.to ? *spec.to : start + *spec.by;
    pressAt(c.input, spec.pointer, start);
    Pointer ptr = spec.pointer;
    // Counted from the actual press and not from the action's "at", so a step that runs late still
    // gets its full duration.
    double t0 = c.now, duration = spec.duration;
    c.later(c.now, [=](InputScript::Context& c2) { dragMove(c2, ptr, start, end, t0, duration); });
}

} // namespace

// Only appends to `incoming_`, so a running step can schedule more without disturbing the heap
// advance is working through. The sequence number keeps the order of scheduling for ties.
void InputScript::schedule(double at, StepFn run) {
    incoming_.push_back({at, nextSeq_++, std::move(run)});
}

namespace {
// For the heap: true when `a` runs after `b`.
bool runsAfter(const auto& a, const auto& b) {
    // The standard heap functions keep the greatest element in front, so ordering by "runs after"
    // puts the earliest step there. Equal times fall back to `seq`: two actions at 1.0 run in the
    // order they are listed.
    return a.at > b.at || (a.at == b.at && a.seq > b.seq);
}
} // namespace

void InputScript::advance(double now, InputSystem& input) {
    // What was scheduled before this call may run in it; what it schedules waits.
    for (Step& s : incoming_) {
        steps_.push_back(std::move(s));
        std::push_heap(steps_.begin(), steps_.end(),
                       [](const Step& a, const Step& b) { return runsAfter(a, b); });
    }
    incoming_.clear();
    // The margin absorbs rounding in summed frame times: a step due at 1.0 runs when `now` is
    // 0.9999999.
    while (!steps_.empty() && steps_.front().at <= now + 1e-6) {
        std::pop_heap(steps_.begin(), steps_.end(),
                      [](const Step& a, const Step& b) { return runsAfter(a, b); });
        // pop_heap has moved the due step to the back. Its closure is taken out and the entry
        // removed before the call, so the heap is whole again while the step runs.
        StepFn run = std::move(steps_.back().run);
        steps_.pop_back();
        Context ctx{*this, input, now};
        run(ctx);
    }
}

struct InputScriptReader {
    static InputScript read(const Json& doc, std::string_view source);
};

// Serves both load and fromText. A document of the wrong shape or with too many actions gives a
// script with one error and no steps.
InputScript InputScriptReader::read(const Json& doc, std::string_view source) {
    using Context = InputScript::Context;
    InputScript script;
    script.source_ = std::string(source);
    const Json* list = &doc;
    std::string base;
    if (doc.is_object() && doc.contains("actions")) {
        list = &doc["actions"];
        // Makes error paths match the document: the third action is "/2" in a bare list and
        // "/actions/2" in the object form.
        base = "/actions";
    }
    if (!list->is_array()) {
        std::string e = "/: an input script is a list of actions or {\"actions\": [...]}";
        script.errors_.push_back(e);
        Log::error("input script " + script.source_ + ": " + e);
        return script;
    }
    // Checked before any action is read, so an oversized list is refused whole and not cut short.
    if (list->size() > InputScript::kMaxActions) {
        std::string e = base + "/: " + std::to_string(list->size()) + " actions, more than the " +
                        std::to_string(InputScript::kMaxActions) + " a script may hold";
        script.errors_.push_back(e);
        Log::error("input script " + script.source_ + ": " + e);
        return script;
    }
    auto src = std::make_shared<const std::string>(script.source_);

    for (std::size_t i = 0; i < list->size(); ++i) {
        const Json& a = (*list)[i];
        std::string where = base + "/" + std::to_string(i);
        try {
            if (!a.is_object())
                throw BadAction{"an action is an object"};
            if (!a.contains("at") || !a["at"].is_number())
                throw BadAction{"\"at\" (seconds) is required"};
            double at = number(a, "at", 0);
            Pointer ptr = pointerOf(a);

            // The first key matched in this chain decides the kind: an action with both "press"
            // and "key" is a press, and its "key" is ignored.
            if (a.contains("press")) {
                if (!a["press"].is_string())
                    throw BadAction{"\"press\" names an object path"};
                PressSpec spec{a["press"].get<std::string>(), ptr,   number(a, "hold", 0),
                               at + number(a, "within", 0),   where, src};
                script.schedule(at, [spec](Context& c) { tryPress(c, spec); });
            } else if (a.contains("drag")) {
                const Json& from = a["drag"];
                DragSpec spec;
                spec.pointer = ptr;
                spec.where = where;
                spec.source = src;
                // A string is an object path, looked up when the drag starts; anything else must
                // be a fixed point in pixels.
                if (from.is_string())
                    spec.path = from.get<std::string>();
                else
                    spec.from = point(from, "drag");
                // With both keys present "to" wins and "by" is not even checked.
                if (a.contains("to"))
                    spec.to = point(a["to"], "to");
                else if (a.contains("by"))
                    spec.by = point(a["by"], "by");
                else
                    throw BadAction{"a drag needs \"to\" or \"by\""};
                spec.duration = number(a, "for", 0.25);
                script.schedule(at, [spec](Context& c) { startDrag(c, spec); });
            } else if (a.contains("joystick")) {
                // Each component is clamped by itself: [3, -0.5] becomes (1, -0.5).
                glm::vec2 v =
                    glm::clamp(point(a["joystick"], "joystick"), glm::vec2(-1), glm::vec2(1));
                // The key's presence decides, not its value: "for": 0 still queues the second
                // stick event in the next advance call, while leaving "for" out queues none.
                bool timed = a.contains("for");
                double duration = number(a, "for", 0);
                script.schedule(at, [=](Context& c) {
                    InputEvent e;
                    e.kind = Kind::Stick;
                    e.value = v;
                    c.input.push(e);
                    if (timed)
                        c.later(c.now + duration, [](Context& c2) {
                            InputEvent z;
                            z.kind = Kind::Stick;
                            c2.input.push(z);
                        });
                });
            } else if (a.contains("key")) {
                KeyCode k = keyOf(a["key"]);
                // Without "for" the key-up follows in the next advance call. "keyDown" and "keyUp"
                // below leave the pairing to the script.
                double duration = number(a, "for", 0);
                script.schedule(at, [=](Context& c) {
                    InputEvent e;
                    e.kind = Kind::KeyDown;
                    e.key = k;
                    c.input.push(e);
                    c.later(c.now + duration, [k](Context& c2) {
                        InputEvent u;
                        u.kind = Kind::KeyUp;
                        u.key = k;
                        c2.input.push(u);
                    });
                });
            } else if (a.contains("keyDown") || a.contains("keyUp")) {
                // With both keys present "keyDown" wins.
                bool down = a.contains("keyDown");
                KeyCode k = keyOf(down ? a["keyDown"] : a["keyUp"]);
                script.schedule(at, [=](Context& c) {
                    InputEvent e;
                    e.kind = down ? Kind::KeyDown : Kind::KeyUp;
                    e.key = k;
                    c.input.push(e);
                });
            } else if (a.contains("mouse")) {
                const Json& m = a["mouse"];
                if (!m.is_string() || (m != "move" && m != "down" && m != "up" && m != "click"))
                    throw BadAction{"\"mouse\" is \"move\", \"down\", \"up\" or \"click\""};
                std::string what = m.get<std::string>();
                std::optional<glm::vec2> pos;
                if (a.contains("position"))
                    pos = point(a["position"], "position");
                else if (what == "move")
                    throw BadAction{"a mouse move needs \"position\""};
                Pointer mp = ptr;
                // The action already names the mouse, so a "pointer" of "touch" is overridden and
                // only the button is kept.
                mp.touch = false;
                script.schedule(at, [=](Context& c) {
                    // Without "position" the mouse's place is taken when the step runs, not when
                    // the script is read.
                    glm::vec2 p = pos ? *pos : c.input.state().mousePosition();
                    if (what == "move") {
                        c.input.push(pointerEvent(mp, 'm', p));
                    } else if (what == "down") {
                        pressAt(c.input, mp, p);
                    } else if (what == "up") {
                        c.input.push(pointerEvent(mp, 'm', p));
                        c.input.push(pointerEvent(mp, 'u', p));
                    } else {
                        pressAt(c.input, mp, p);
                        c.later(c.now,
                                [mp, p](Context& c2) { c2.input.push(pointerEvent(mp, 'u', p)); });
                    }
                });
            } else if (a.contains("touch")) {
                const Json& t = a["touch"];
                if (!t.is_string() || (t != "down" && t != "move" && t != "up" && t != "cancel"))
                    throw BadAction{"\"touch\" is \"down\", \"move\", \"up\" or \"cancel\""};
                std::string what = t.get<std::string>();
                std::optional<glm::vec2> pos;
                if (a.contains("position"))
                    pos = point(a["position"], "position");
                else if (what != "cancel" && what != "up")
                    throw BadAction{"a touch " + what + " needs \"position\""};
                int finger = ptr.finger;
                script.schedule(at, [=](Context& c) {
                    InputEvent e;
                    e.finger = finger;
                    e.position = pos.value_or(glm::vec2(0));
                    // Set only when no position was given, to tell the filler (0, 0) from a real
                    // touch in the bottom-left corner.
                    e.keepPosition = !pos;
                    e.kind = what == "down"   ? Kind::FingerDown
                             : what == "move" ? Kind::FingerMove
                             : what == "up"   ? Kind::FingerUp
                                              : Kind::FingerCancel;
                    c.input.push(e);
                });
            } else {
                throw BadAction{"unknown action (one of press, drag, joystick, key, keyDown, "
                                "keyUp, mouse, touch)"};
            }
            // Scheduling comes last in each branch, so an action that throws leaves no step behind
            // and is not counted.
            ++script.actions_;
        } catch (const BadAction& bad) {
            std::string e = where + ": " + bad.reason;
            script.errors_.push_back(e);
            Log::error("input script " + script.source_ + ": " + e);
        }
    }
    return script;
}

// Gives nothing only when the file cannot be read or parsed. A script with faulty actions is still
// returned, with its errors recorded.
std::optional<InputScript> InputScript::load(const std::filesystem::path& file) {
    auto fail = [&](const std::string& why) -> std::optional<InputScript> {
        Log::error("input script " + file.string() + ": " + why);
        return std::nullopt;
    };
    FileText read = readRegularFile(file, kMaxFileBytes);
    if (!read.ok())
        return fail(read.error);
    const std::string& text = read.text;
    JsonFile f = parseJson(text);
    if (!f.ok())
        return fail(cut(f.error, kParseErrorChars));
    return InputScriptReader::read(f.value, file.string());
}

// Where load gives nothing, text that does not parse gives a script without steps, whose one error
// has the path "/" for the whole document.
InputScript InputScript::fromText(std::string_view text, std::string_view source) {
    JsonFile parsed = parseJson(text);
    if (!parsed.ok()) {
        InputScript script;
        script.source_ = std::string(source);
        std::string e = "/: " + cut(parsed.error, kParseErrorChars);
        script.errors_.push_back(e);
        Log::error("input script " + script.source_ + ": " + e);
        return script;
    }
    return InputScriptReader::read(parsed.value, source);
}

} // namespace engine
