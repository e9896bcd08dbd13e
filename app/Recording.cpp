// Sections: the line codec (input events, ad decisions, trace hashes), the recorder, the
// replayer, open().
#include "Recording.hpp"

#include "engine/adservice/AdSystem.hpp"
#include "engine/adservice/ReplayedAdService.hpp"
#include "engine/adservice/SimulatedAdService.hpp"
#include "engine/assets/AssetFiles.hpp"
#include "engine/content/ContentSystem.hpp"
#include "engine/core/base/Log.hpp"
#include "engine/core/base/Trace.hpp"
#include "engine/input/InputSystem.hpp"
#include "engine/platform/Screen.hpp"
#include "engine/prefs/PrefsStore.hpp"
#include "engine/services/Application.hpp"

#include <nlohmann/json.hpp>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <span>
#include <sstream>
#include <stdlib.h>
#include <system_error>
#include <vector>

namespace app {

namespace {

using Json = nlohmann::json;
using engine::AdDecision;
using engine::InputEvent;

// Written as the header's "format". checkHeader compares it before it looks at the version, so a
// file of another kind is refused as such and not for a wrong version.
constexpr const char* kFormat = "fusetag-recording";

// Messages quote at most this much of a text from the file; a parse error, which says
// where before it quotes, somewhat more.
constexpr std::size_t kQuoteChars = 80;
// Applies to what the JSON parser says about a line; openReplay cuts both the header's and a frame
// line's parse error to this.
constexpr std::size_t kParseErrorChars = 240;

// The dots come on top of `most`: with the default, a text of 80 bytes returns whole and one of 81
// returns its first 80 and "...", 83 in all.
std::string cut(std::string_view text, std::size_t most = kQuoteChars) {
    return text.size() <= most ? std::string(text) : std::string(text.substr(0, most)) + "...";
}

// ---------------------------------------------------------------- the line codec

constexpr std::array<std::pair<std::string_view, InputEvent::Kind>, 11> kEventKinds{{
    {"keyDown", InputEvent::Kind::KeyDown},
    {"keyUp", InputEvent::Kind::KeyUp},
    {"mouseMove", InputEvent::Kind::MouseMove},
    {"mouseDown", InputEvent::Kind::MouseDown},
    {"mouseUp", InputEvent::Kind::MouseUp},
    {"fingerDown", InputEvent::Kind::FingerDown},
    {"fingerMove", InputEvent::Kind::FingerMove},
    {"fingerUp", InputEvent::Kind::FingerUp},
    {"fingerCancel", InputEvent::Kind::FingerCancel},
    {"stick", InputEvent::Kind::Stick},
    {"focusLost", InputEvent::Kind::FocusLost},
}};

// Each float is widened to the double a JSON number holds and printed with enough digits to read
// back the same, so the narrowing in Reader::vec gives the recorded float again.
Json vec2(glm::vec2 v) {
    return Json::array({v.x, v.y});
}

// Only what differs from a default event, so a line stays short.
Json eventToJson(const InputEvent& e) {
    Json j = Json::object();
    // The kind is written for a default event too, because Reader::event refuses an event without
    // "k". A kind that has no row in kEventKinds would end up without one, so a new kind needs its
    // row there.
    for (const auto& [name, kind] : kEventKinds)
        if (kind == e.kind)
            j["k"] = name;
    // A field left out here comes back as the value a default-constructed InputEvent has, so the
    // values tested from here down have to be those defaults.
    if (e.key != engine::KeyCode::None)
        j["key"] = engine::keyCodeName(e.key);
    if (e.button != 0)
        j["b"] = e.button;
    if (e.finger != 0)
        j["id"] = e.finger;
    if (e.position != glm::vec2(0))
        j["p"] = vec2(e.position);
    if (e.keepPosition)
        j["keep"] = true;
    if (e.value != glm::vec2(0))
        j["v"] = vec2(e.value);
    return j;
}

// Reads the parts of a line; the first problem stays in `error` and the rest is skipped.
struct Reader {
    std::string error;

    // The functions below return a plain default after a failure, so callers need no check at each
    // step and look at `error` once they are done. Since the first message stays, a follow-on
    // failure, such as the empty text that then matches no event kind, does not hide the real
    // cause.
    void fail(const std::string& where, const std::string& what) {
        if (error.empty())
            error = where + ": " + what;
    }
    // Pixels and stick values: finite, and well inside a float's range.
    std::optional<glm::vec2> vec(const Json& j, const std::string& where) {
        // The type is tested first because get<double>() throws on a text or a list.
        auto fits = [](const Json& v) {
            return v.is_number() && std::isfinite(v.get<double>()) &&
                   std::abs(v.get<double>()) <= 1e7;
        };
        // The size is tested before j[0] and j[1] are touched: indexing a const Json array past
        // its end is undefined.
        if (!j.is_array() || j.size() != 2 || !fits(j[0]) || !fits(j[1])) {
            fail(where, "expects [x, y], got " + engine::jsonExcerpt(j));
            return std::nullopt;
        }
        return glm::vec2(float(j[0].get<double>()), float(j[1].get<double>()));
    }
    int integer(const Json& j, const std::string& where) {
        // is_number_integer() goes by how the number was written, so 3 passes and 3.0 is refused.
        if (!j.is_number_integer() || j.get<std::int64_t>() < -(1 << 30) ||
            j.get<std::int64_t>() > (1 << 30)) {
            fail(where, "expects a whole number, got " + engine::jsonExcerpt(j));
            return 0;
        }
        return j.get<int>();
    }
    std::string text(const Json& j, const std::string& where) {
        if (!j.is_string()) {
            fail(where, "expects a text, got " + engine::jsonExcerpt(j));
            return {};
        }
        return j.get<std::string>();
    }
    std::vector<std::string> texts(const Json& j, const std::string& where) {
        std::vector<std::string> out;
        if (!j.is_array()) {
            fail(where, "expects a list of texts, got " + engine::jsonExcerpt(j));
            return out;
        }
        // An element that is no text still adds an empty one, so the result has as many entries as
        // the list; the failure itself is in `error`.
        for (std::size_t i = 0; i < j.size(); ++i)
            out.push_back(text(j[i], where + "/" + std::to_string(i)));
        return out;
    }

    // The counterpart of eventToJson: starts from a default event and overwrites the fields the
    // line names. A field it does not know is an error and not skipped, so an input that could not
    // be played back in full is refused before anything runs.
    InputEvent event(const Json& j, const std::string& where) {
        InputEvent e;
        if (!j.is_object() || !j.contains("k")) {
            fail(where, "expects an input event, got " + engine::jsonExcerpt(j));
            return e;
        }
        const std::string kind = text(j["k"], where + "/k");
        bool known = false;
        for (const auto& [name, k] : kEventKinds)
            if (name == kind) {
                e.kind = k;
                known = true;
            }
        if (!known)
            fail(where + "/k", "unknown input event \"" + cut(kind) + "\"");
        // "k" was read above, ahead of the other fields, and is passed over here; without that it
        // would count as an unknown field.
        for (const auto& [key, value] : j.items()) {
            const std::string at = where + "/" + key;
            if (key == "k")
                continue;
            if (key == "key") {
                auto code = engine::keyCodeFromName(text(value, at));
                if (!code)
                    fail(at, "unknown key " + engine::jsonExcerpt(value));
                else
                    e.key = *code;
            } else if (key == "b") {
                e.button = integer(value, at);
            } else if (key == "id") {
                e.finger = integer(value, at);
            } else if (key == "p") {
                e.position = vec(value, at).value_or(glm::vec2(0));
            } else if (key == "keep") {
                // The recorder writes only true here. A false, or a value of another type, reads
                // as false without an error.
                e.keepPosition = value.is_boolean() && value.get<bool>();
            } else if (key == "v") {
                e.value = vec(value, at).value_or(glm::vec2(0));
            } else {
                fail(cut(at), "unknown field of an input event");
            }
        }
        return e;
    }

    // Compares with engine::adKindName, which the recorder also writes the names with, so the two
    // sides share one spelling. The Banner returned after a failure is not played, since the error
    // makes openReplay refuse the file.
    engine::AdKind adKind(const Json& j, const std::string& where) {
        const std::string name = text(j, where);
        for (auto k :
             {engine::AdKind::Banner, engine::AdKind::Interstitial, engine::AdKind::RewardedVideo})
            if (engine::adKindName(k) == name)
                return k;
        fail(where, "unknown kind of ad \"" + cut(name) + "\"");
        return engine::AdKind::Banner;
    }

    // The key that is present picks the type: "reports" is looked for first, then "ready", then
    // "show", and a decision with several of them counts as the first. Unlike event(), this does
    // not refuse further keys.
    AdDecision decision(const Json& j, const std::string& where) {
        AdDecision d;
        if (!j.is_object()) {
            fail(where, "expects an ad decision, got " + engine::jsonExcerpt(j));
        } else if (j.contains("reports")) {
            d.type = AdDecision::Type::Reports;
            const Json& list = j["reports"];
            if (!list.is_array() || list.empty())
                fail(where + "/reports", "expects a list of reports");
            else
                for (std::size_t i = 0; i < list.size(); ++i)
                    d.reports.push_back(report(list[i], where + "/reports/" + std::to_string(i)));
        } else if (j.contains("ready") || j.contains("show")) {
            const bool ready = j.contains("ready");
            d.type = ready ? AdDecision::Type::Ready : AdDecision::Type::Show;
            d.kind = adKind(j[ready ? "ready" : "show"], where);
            if (!j.contains("v") || !j["v"].is_boolean())
                fail(where + "/v", "expects true or false");
            else
                d.value = j["v"].get<bool>();
        } else {
            fail(where, "expects \"ready\", \"show\" or \"reports\"");
        }
        return d;
    }

    engine::AdReport report(const Json& j, const std::string& where) {
        engine::AdReport r;
        if (!j.is_object() || !j.contains("kind") || !j.contains("event")) {
            fail(where, "expects {\"kind\", \"event\"}, got " + engine::jsonExcerpt(j));
            return r;
        }
        r.kind = adKind(j["kind"], where + "/kind");
        const std::string event = text(j["event"], where + "/event");
        bool known = false;
        // Runs through the enumerators by number, which takes Purchase to be the last of AdEvent.
        // An event placed after it would be refused here as unknown, so the bound has to move with
        // the enum.
        for (int e = 0; e <= int(engine::AdEvent::Purchase); ++e)
            if (engine::adEventName(engine::AdEvent(e)) == event) {
                r.event = engine::AdEvent(e);
                known = true;
            }
        if (!known)
            fail(where + "/event", "unknown ad event \"" + cut(event) + "\"");
        // A missing "error" means an empty one, which decisionToJson leaves out.
        if (j.contains("error"))
            r.error = text(j["error"], where + "/error");
        return r;
    }
};

Json decisionToJson(const AdDecision& d) {
    if (d.type == AdDecision::Type::Reports) {
        Json list = Json::array();
        for (const engine::AdReport& r : d.reports) {
            Json one = {{"kind", engine::adKindName(r.kind)},
                        {"event", engine::adEventName(r.event)}};
            if (!r.error.empty())
                one["error"] = r.error;
            list.push_back(std::move(one));
        }
        return {{"reports", std::move(list)}};
    }
    // The type's name becomes the key, next to "v" with the answer. Reader::decision looks for the
    // literal keys "ready" and "show", so adDecisionTypeName has to give exactly these words.
    return {{std::string(engine::adDecisionTypeName(d.type)), engine::adKindName(d.kind)},
            {"v", d.value}};
}

// A trace event without its real time, as text: what a replay must give again.
std::string comparable(const nlohmann::ordered_json& line) {
    // ordered_json keeps the fields in the order they were traced, so a changed order alone
    // changes the text and its hash. The replace handler swaps bytes that are not valid UTF-8 for
    // a replacement character where dump() would otherwise throw.
    nlohmann::ordered_json copy = line;
    copy.erase("rt");
    return copy.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// FNV-1a: short, and a changed event changes it.
std::string hashOf(std::string_view text) {
    std::uint32_t h = 2166136261u;
    // Taken as unsigned char, so that a byte of 0x80 or more does not spread its sign over the
    // upper bits of the hash.
    for (unsigned char c : text) {
        h ^= c;
        h *= 16777619u;
    }
    // Eight hex digits and the closing zero. %08x pads with zeros, so each hash has the same
    // length, and it contains no colon, which nameOf relies on when it cuts an entry at the last
    // one.
    char out[9];
    std::snprintf(out, sizeof out, "%08x", h);
    return out;
}

// "name:hash" of one trace event.
std::string traceEntry(const nlohmann::ordered_json& line) {
    // The hash covers the whole event, its name included. The name stands in front as well so that
    // a divergence can say which event was expected; an event without "e" gets an empty one.
    return line.value("e", std::string()) + ":" + hashOf(comparable(line));
}

// The preferences as the store loaded them (its file with its journal replayed), as the
// file it would write: only what it accepted. Nothing when it started empty.
Json loadedPrefs(engine::Engine& engine) {
    const engine::PrefsStore& store = engine.prefs();
    // The null goes into the header as it is, and openReplay then makes no prefs.json in the
    // replay's folder.
    if (store.values().empty())
        return nullptr;
    return store.serialize();
}

// ---------------------------------------------------------------- the recorder

class Recorder final : public Recording {
public:
    // Takes over `file`, open for writing, and closes it in the destructor. The calls build on
    // each other: configure() starts the header, attach() completes and writes it, each
    // beforeFrame() writes the line gathered since the call before, endRun() writes the last
    // frame, and finish() writes the end line.
    Recorder(std::FILE* file, const Options& options) : file_(file), options_(options) {}
    ~Recorder() override {
        // The opener is global state and captures `this`, so it is taken back here as well as in
        // finish(), for a run that ends without finish().
        engine::Application::setLinkOpener({});
        if (file_)
            std::fclose(file_);
    }

    void configure(engine::EngineSettings& s, const std::filesystem::path&) override {
        measured_ = !s.fixedFrameTime;
        // From here the engine reads this manual clock and not the system's. In a measured run
        // beforeFrame() moves it on, once a frame.
        s.clock = clock_;
        engine::SystemWallClock wall;
        header_ = {
            {"format", kFormat},        {"version", kRecordingVersion},
            {"seed", s.seed},           {"frames", measured_ ? "measured" : "fixed"},
            {"frameTime", s.frameTime}, {"wallClock", {wall.utcTicks(), wall.localOffsetTicks()}}};
        // Built from the two numbers in the header and not from a second look at the system's
        // clock, so the replay, which builds its wall clock from the same numbers, starts at the
        // same tick.
        s.wallClock = std::make_shared<engine::ElapsedWallClock>(
            header_["wallClock"][0].get<std::int64_t>(),
            header_["wallClock"][1].get<std::int64_t>(), clock_);
        // The first frame's dt counts from here, so the time spent between configure() and the
        // first beforeFrame() goes into frame 1.
        lastReading_ = system_.now();
    }

    void attach(engine::Engine& engine) override {
        engine_ = &engine;
        screen_ = {engine::Screen::width(), engine::Screen::height()};
        header_["screen"] = {screen_.x, screen_.y};
        header_["dpi"] = engine::Screen::dpi();
        header_["prefs"] = loadedPrefs(engine);
        // applyOptions reads these keys back, all but "input". A further option that changes how
        // the game plays needs an entry both here and there.
        header_["options"] = {{"scene", options_.scene},       {"ads", options_.ads},
                              {"pref", options_.prefs},        {"prefText", options_.prefTexts},
                              {"set", options_.sets},          {"installed", options_.installed},
                              {"autoplay", options_.autoplay}, {"input", options_.input}};
        // The header has to be the first line, since openReplay reads it from there. The line for
        // frame 0 is begun before the hooks below are installed, because they append to line_ as
        // soon as they are called.
        write(header_);
        line_ = {{"f", 0}};
        // In the window a download lands whenever its thread is done, so a stalled server
        // stalls nothing (headless, a frame waits for it, as in any headless run). The frame
        // it landed in and the progress it showed are recorded, and the replay gives them.
        if (auto* content = engine.subsystem<engine::ContentSystem>())
            content->setDeliveryTap([this](std::size_t n, float progress, bool delivered) {
                // A download not seen before starts at 0, so readings of 0, 0.25, 0.25 and 1 write
                // two entries, 0.25 and 1. In a frame without an entry the replay leaves the
                // progress as it was.
                auto [shown, added] = progress_.try_emplace(n, 0.0f);
                if (shown->second != progress) {
                    shown->second = progress;
                    // operator[] adds a missing key as null and push_back turns the null into a
                    // list, so a key such as "dp" appears only in the lines that have something to
                    // put in it.
                    line_["dp"].push_back({n, progress});
                }
                if (delivered)
                    line_["dl"].push_back(n);
            });
        // Each link's outcome, so a replay where the opener is missing takes the same path.
        const bool open = engine.settings().openUrls;
        engine::Application::setLinkOpener([this, open](const std::string& url) {
            // With openUrls off no program is started and the link counts as opened, so true is
            // recorded.
            const bool opened = !open || engine::Application::openWithSystem(url);
            line_["url"].push_back(opened);
            return opened;
        });
        // outside_ is true from `begins` until `read` hands over the events. The trace observer
        // below goes by it to tell what the input's sources logged from what the game logged.
        if (auto* input = engine.subsystem<engine::InputSystem>())
            input->setTap({.begins = [this] { outside_ = true; },
                           .read = [this](std::span<const InputEvent> events) { tap(events); }});
        if (auto* ads = engine.subsystem<engine::AdSystem>())
            ads->service().setDecisionObserver(
                [this](const AdDecision& d) { line_["ad"].push_back(decisionToJson(d)); });
        // Events traced before this call are in no line. The replayer, too, starts comparing only
        // at the end of its attach(), so both sides count from the same place.
        engine.trace().setObserver([this](const nlohmann::ordered_json& l) {
            line_["tr"].push_back(traceEntry(l));
            // What the input's sources wrote (a script that cannot press): the replay,
            // which does not run them, writes it again.
            if (outside_ && l.value("e", std::string()) == "log")
                line_["log"].push_back(
                    {l.value("level", std::string()), l.value("text", std::string())});
        });
    }

    bool beforeFrame() override {
        write(line_); // frame 0 is what happened before the first frame
        // The numbers run from 0 without a gap, and openReplay checks that they do: frame 3 stands
        // on the fifth line of the recording, after the header and frames 0 to 2.
        line_ = {{"f", ++frame_}};
        if (measured_) {
            // The frame's duration, measured once: every reading of the clock in the frame
            // sees the same time, which a replay can give again.
            const double now = system_.now();
            const double dt = now - lastReading_;
            lastReading_ = now;
            clock_->advance(dt);
            // The double is printed so that it reads back the same, so the replay's clock takes
            // the same steps and no rounding error builds up over many frames.
            line_["dt"] = dt;
        }
        return true;
    }

    bool afterFrame() override { return true; }

    void endRun() override {
        write(line_);
        // frame_ is the number of the last frame, which openReplay compares with the frames it
        // read. This line reaches the file only in finish(), so its absence shows that the
        // recorded game did not get that far.
        line_ = {{"end", frame_}}; // what the engine traces as it shuts down
    }

    int finish() override {
        // engine_ is null when attach() did not run. Otherwise the engine still has to exist here,
        // and its observer, which captures `this`, goes before the last line is written.
        if (engine_)
            engine_->trace().setObserver({});
        engine::Application::setLinkOpener({});
        write(line_);
        if (!failed_)
            return 0;
        std::fprintf(stderr, "fusetag: --record %s: the recording is incomplete: %s\n",
                     options_.record.c_str(), failed_->c_str());
        return 1;
    }

private:
    void tap(std::span<const InputEvent> events) {
        outside_ = false;
        for (const InputEvent& e : events)
            line_["in"].push_back(eventToJson(e));
        // The size is read when the input is, because feed() sets it at the same point of the
        // replayed frame.
        const glm::ivec2 screen{engine::Screen::width(), engine::Screen::height()};
        if (screen != screen_) {
            screen_ = screen;
            line_["screen"] = {screen.x, screen.y};
        }
        // Nothing of the game runs before step 1's input: a quit asked by now came from
        // outside (the window closed, the bot is done).
        if (engine_->quitRequested())
            line_["quit"] = true;
    }

    // One line, flushed, so a game that stops leaves every finished frame behind. A file
    // that stops taking lines (a full disk) is said once; the game goes on.
    void write(const Json& j) {
        // After one failure nothing more is written: a later line that did fit would leave a gap
        // in the frame numbers.
        if (failed_)
            return;
        // dump() without an indent escapes a line break inside a text, so the "\n" added here is
        // the only one in the line. openReplay splits the file on that.
        const std::string text = j.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
        // fputs may only fill the buffer, and a full disk then shows at the flush, so both results
        // count. errno is read straight away, before another call can change it.
        if (std::fputs(text.c_str(), file_) < 0 || std::fflush(file_) != 0) {
            failed_ = std::strerror(errno);
            engine::Log::error("The recording " + options_.record + " could not be written on (" +
                               *failed_ + "); the game goes on.");
        }
    }

    std::FILE* file_;
    Options options_;
    engine::Engine* engine_ = nullptr;
    // Shared with the engine's settings and its wall clock, so advancing it here moves the time
    // for both.
    std::shared_ptr<engine::ManualClock> clock_ = std::make_shared<engine::ManualClock>();
    engine::SystemClock system_;
    double lastReading_ = 0;
    bool measured_ = false;
    // Set while the input's sources run; see setTap() in attach().
    bool outside_ = false;
    long frame_ = 0;
    // The size last recorded, in the header or in a frame line. tap() writes a "screen" only when
    // the current one differs.
    glm::ivec2 screen_{0};
    Json header_;
    // The line under way. The hooks from attach() and tap() add to it; beforeFrame() and endRun()
    // write it and begin the next.
    Json line_;
    std::map<std::size_t, float> progress_; // each download's last recorded progress
    std::optional<std::string> failed_;     // why the file took no more lines
};

// ---------------------------------------------------------------- the replayer

struct FrameLine {
    // Seconds. Used only in a measured recording; 0 where the line has none, as in frame 0 and the
    // end line.
    double dt = 0;
    std::vector<InputEvent> events;
    std::vector<AdDecision> decisions;
    std::vector<std::string> trace; // "name:hash"
    // Set only in a frame in which the size changed.
    std::optional<glm::ivec2> screen;
    bool quit = false;
    std::vector<std::pair<std::string, std::string>> logLines; // level, text
    std::vector<std::size_t> downloads;                        // delivered in this frame, by number
    std::vector<std::pair<std::size_t, float>> progress;       // a download's progress changed
    std::vector<bool> links;                                   // each link's outcome, in order
};

// Feeds a parsed recording to the engine and checks that the engine traces the same events.
// enter() makes one frame line the current one, the hooks for input, ads, downloads and links hand
// out its content, check() compares each traced event with it, and closeGroup() looks for what did
// not come. The first difference is kept, and it stops the run.
class Replayer final : public Recording {
public:
    // Needs what openReplay has checked: a header whose fields have the types configure() and
    // attach() ask for, and at least one frame, since frames_[0] and frames_.size() - 1 are used
    // without a test. The object owns prefsDir and deletes it with its contents when it goes.
    Replayer(std::filesystem::path file, Json header, std::vector<FrameLine> frames,
             std::optional<FrameLine> end, std::filesystem::path prefsDir)
        : file_(std::move(file)), header_(std::move(header)), frames_(std::move(frames)),
          end_(std::move(end)), prefsDir_(std::move(prefsDir)) {}
    ~Replayer() override {
        engine::Application::setLinkOpener({});
        // With the error_code a failed removal is ignored; an exception leaving a destructor would
        // end the program.
        std::error_code ec;
        std::filesystem::remove_all(prefsDir_, ec);
    }

    void configure(engine::EngineSettings& s, const std::filesystem::path&) override {
        measured_ = header_["frames"] == "measured";
        // A measured recording stays measured although a replay is headless: the engine goes by
        // clock_, which beforeFrame() advances by the recorded dt.
        s.fixedFrameTime = !measured_;
        s.frameTime = header_["frameTime"].get<double>();
        s.seed = header_["seed"].get<std::uint64_t>();
        s.clock = clock_;
        s.wallClock = std::make_shared<engine::ElapsedWallClock>(
            header_["wallClock"][0].get<std::int64_t>(),
            header_["wallClock"][1].get<std::int64_t>(), clock_);
        s.screenWidth = header_["screen"][0].get<int>();
        s.screenHeight = header_["screen"][1].get<int>();
        s.dpi = header_["dpi"].get<float>();
        s.openUrls = false;
    }

    void attach(engine::Engine& engine) override {
        engine_ = &engine;
        if (auto* content = engine.subsystem<engine::ContentSystem>()) {
            if (header_["version"].get<long>() >= 2)
                content->setDeliveryGate([this](std::size_t n, float& progress) {
                    if (!current_)
                        return false;
                    // Several entries for one download leave the last: 0.25 and then 0.5 in the
                    // same frame give 0.5. Without an entry the value passed in stays.
                    for (const auto& [download, shown] : current_->progress)
                        if (download == n)
                            progress = shown;
                    return std::find(current_->downloads.begin(), current_->downloads.end(), n) !=
                           current_->downloads.end();
                });
            else
                content->setWaitForDownloads(true); // how the first recordings delivered them
        }
        // The recorded outcome of each link; one the recording did not see opened.
        engine::Application::setLinkOpener([this](const std::string&) {
            // Links are matched by their order within the frame and not by their address: the
            // third call gets links[2]. enter() sets the count back to 0.
            const std::size_t i = link_++;
            return !current_ || i >= current_->links.size() || current_->links[i];
        });
        if (auto* input = engine.subsystem<engine::InputSystem>())
            input->setEventSource([this](std::vector<InputEvent>& out) { feed(out); });
        if (auto* ads = engine.subsystem<engine::AdSystem>()) {
            // applyOptions has already refused a setting that does not parse, and a missing one is
            // "ready" here as it is there.
            const auto outcome =
                engine::parseAdOutcome(header_["options"].value("ads", std::string("ready")));
            auto service =
                std::make_unique<engine::ReplayedAdService>(engine::SimulatedAdService::setupLine(
                    "desktop", outcome.value_or(engine::AdOutcome::Ready)));
            // ads_ only points at the service. The AdSystem owns it from the next line on, so ads_
            // holds as long as the AdSystem keeps it.
            ads_ = service.get();
            ads->setService(std::move(service));
        }
        engine.trace().setObserver([this](const nlohmann::ordered_json& l) { check(l); });
        // Until here current_ is null and check() skips what is traced; from here on each event
        // counts against frame 0.
        enter(frames_[0], "the start (frame 0)");
        if (ads_)
            ads_->addFrame(frames_[0].decisions);
    }

    bool beforeFrame() override {
        // closeGroup() comes first because it judges the frame just played. With frames 0 to 5
        // recorded, the call after frame 5 finds 5 + 1 >= 6 and ends the run without a divergence.
        if (!closeGroup() || frame_ + 1 >= frames_.size())
            return false; // diverged, or the recorded game stopped here
        ++frame_;
        enter(frames_[frame_], "frame " + std::to_string(frame_));
        if (measured_)
            clock_->advance(current_->dt);
        if (ads_)
            ads_->addFrame(current_->decisions);
        return true;
    }

    // A divergence ends the run after the frame it happened in, since what follows would differ
    // only as a consequence.
    bool afterFrame() override { return divergence_.empty(); }

    void endRun() override {
        // Does nothing when beforeFrame() has already closed the frame. When the game itself quit,
        // its last frame is judged here.
        closeGroup();
        // A run stopped by a divergence comes through here too, but diverge() keeps the first
        // text, so this one stands only for a game that quit by itself.
        if (frame_ + 1 < frames_.size())
            diverge("frame " + std::to_string(frame_) +
                    ": the replayed game quit; the recorded one went on to frame " +
                    std::to_string(frames_.size() - 1));
        if (end_) {
            enter(*end_, "the end (shutdown)");
            if (ads_)
                ads_->addFrame(end_->decisions);
        }
    }

    int finish() override {
        // The group endRun() entered stays open while the shutdown is traced and is closed here.
        // finish() therefore belongs after the shutdown, but while the engine and its ad service
        // still exist.
        if (end_)
            closeGroup();
        if (engine_)
            engine_->trace().setObserver({});
        engine::Application::setLinkOpener({});
        // A divergence outranks a missing end line. The exit code is 1 for a replay that differs,
        // kUsageError for one that matches a recording cut off early, and 0 for a full match.
        if (!divergence_.empty()) {
            std::fprintf(stderr, "fusetag: the replay of %s diverged at %s\n", file_.c_str(),
                         divergence_.c_str());
            return 1;
        }
        if (!end_) {
            std::fprintf(stderr,
                         "fusetag: --replay %s: the recording is truncated: it stops after frame "
                         "%zu without its end line (the recorded game did not finish); the "
                         "replay matched it up to there\n",
                         file_.c_str(), frames_.size() - 1);
            return kUsageError;
        }
        return 0;
    }

private:
    // Keeps a pointer to `group`, which is an entry of frames_ or *end_. Neither may change while
    // a replay runs. Everything counted per group starts again here.
    void enter(const FrameLine& group, std::string label) {
        current_ = &group;
        link_ = 0;
        label_ = std::move(label);
        index_ = 0;
        closed_ = false;
    }

    void diverge(std::string text) {
        if (divergence_.empty())
            divergence_ = std::move(text);
    }

    // Cuts at the last colon, so an event name that has colons itself stays whole.
    static std::string nameOf(const std::string& entry) {
        return entry.substr(0, entry.rfind(':'));
    }

    // Each event as it is emitted, so the message names the first one that differs.
    void check(const nlohmann::ordered_json& line) {
        if (!divergence_.empty() || !current_)
            return;
        const std::string entry = traceEntry(line);
        // Counts each event, also those beyond the recorded ones; closeGroup() compares the count
        // with the list's length.
        const std::size_t i = index_++;
        if (i < current_->trace.size() && current_->trace[i] == entry)
            return;
        std::string text = comparable(line);
        if (text.size() > 240)
            text = text.substr(0, 240) + "...";
        std::string there = "no further event";
        if (i < current_->trace.size()) {
            // The recording holds only names and hashes, so the message cannot quote the recorded
            // values. The same name with another hash reads "with other values"; a different name
            // is simply given.
            const std::string want = nameOf(current_->trace[i]);
            there = "the event \"" + want + "\"" +
                    (want == line.value("e", std::string()) ? " with other values" : "");
        }
        diverge(label_ + ", event " + std::to_string(i + 1) + ": the replay traced " + text +
                " where the recording has " + there);
    }

    // At the end of a frame (or of the start or the end): every recorded event came, and
    // the ad service was asked what the recorded one was asked.
    bool closeGroup() {
        // beforeFrame() and endRun() can both close the same frame; the second call only repeats
        // the verdict.
        if (closed_ || !current_)
            return divergence_.empty();
        closed_ = true;
        // check() has compared the events that came, so only missing ones are looked for. With 5
        // recorded and 3 traced, index_ is 3 and trace[3] is the fourth event, the one the message
        // names.
        if (index_ < current_->trace.size())
            diverge(label_ + ": the replay traced " + std::to_string(index_) + " of its " +
                    std::to_string(current_->trace.size()) + " recorded events; event " +
                    std::to_string(index_ + 1) + " would be \"" + nameOf(current_->trace[index_]) +
                    "\"");
        else if (ads_ && !ads_->divergence().empty())
            diverge(label_ + ": " + ads_->divergence());
        else if (ads_ && ads_->left() > 0)
            diverge(label_ +
                    ": the game made fewer calls to the ad service than the recorded "
                    "one (" +
                    std::to_string(ads_->left()) + " left unasked)");
        return divergence_.empty();
    }

    void feed(std::vector<InputEvent>& out) {
        // The log lines go first because the recorded sources wrote them before the events were
        // read. Each is traced again, and has to take the same place among the frame's events.
        for (const auto& [level, text] : current_->logLines)
            level == "info"      ? engine::Log::info(text)
            : level == "warning" ? engine::Log::warning(text)
                                 : engine::Log::error(text);
        out.insert(out.end(), current_->events.begin(), current_->events.end());
        if (current_->screen)
            engine::Screen::setSize(current_->screen->x, current_->screen->y);
        if (current_->quit)
            engine_->requestQuit();
    }

    std::filesystem::path file_;
    Json header_;
    std::vector<FrameLine> frames_;
    std::optional<FrameLine> end_;
    std::filesystem::path prefsDir_;
    engine::Engine* engine_ = nullptr;
    engine::ReplayedAdService* ads_ = nullptr;
    std::shared_ptr<engine::ManualClock> clock_ = std::make_shared<engine::ManualClock>();
    bool measured_ = false;
    std::size_t frame_ = 0;
    // Null until attach() enters frame 0; the hooks test for that.
    const FrameLine* current_ = nullptr;
    std::string label_;
    // How many events the current group has traced so far, and so the place of the next one in its
    // list.
    std::size_t index_ = 0;
    std::size_t link_ = 0; // the next link of the frame
    bool closed_ = false;
    // The first difference found; empty as long as the replay matches.
    std::string divergence_;
};

// ---------------------------------------------------------------- open()

// Checks the header's fields; "" or what is wrong.
std::string checkHeader(const Json& h) {
    // contains() has to come first here and in the tests below: looking up a missing key in a
    // const Json is undefined.
    auto isText = [&](const char* key, std::string_view text) {
        return h.contains(key) && h[key].is_string() && h[key].get<std::string>() == text;
    };
    if (!h.is_object() || !isText("format", kFormat))
        return "line 1: not a fusetag recording (its first line has no \"format\": \"" +
               std::string(kFormat) + "\")";
    if (!h.contains("version") || !h["version"].is_number_integer() || h["version"].get<long>() < 1)
        return "line 1: \"version\" expects a whole number from 1";
    if (h["version"].get<long>() > kRecordingVersion)
        return "the recording has format version " + std::to_string(h["version"].get<long>()) +
               "; this fusetag reads versions up to " + std::to_string(kRecordingVersion);
    auto bad = [&](const char* key, bool ok) {
        return ok ? std::string() : "line 1: /" + std::string(key) + ": missing or malformed";
    };
    auto pair = [&](const char* key, auto test) {
        return h.contains(key) && h[key].is_array() && h[key].size() == 2 && test(h[key][0]) &&
               test(h[key][1]);
    };
    // A date from year 1 to 9999 in ticks, and an offset within a day: sums that fit.
    const bool clockFits = pair("wallClock", [](const Json& j) { return j.is_number_integer(); }) &&
                           h["wallClock"][0].get<std::int64_t>() >= 0 &&
                           h["wallClock"][0].get<std::int64_t>() <= 3'200'000'000'000'000'000 &&
                           std::abs(h["wallClock"][1].get<std::int64_t>()) <= 864'000'000'000;
    // The upper bound also keeps both sides within the int that configure() reads them as.
    auto pixels = [](const Json& j) {
        return j.is_number_integer() && j.get<std::int64_t>() > 0 &&
               j.get<std::int64_t>() <= 100000;
    };
    // The whole list is worked out before the loop sees its first entry, so each test has to check
    // presence and type itself and cannot lean on the one above it. The order only decides which
    // problem is reported.
    for (const std::string& err :
         {bad("seed", h.contains("seed") && h["seed"].is_number_unsigned()),
          bad("frames", isText("frames", "measured") || isText("frames", "fixed")),
          bad("frameTime", h.contains("frameTime") && h["frameTime"].is_number() &&
                               h["frameTime"].get<double>() > 0 &&
                               h["frameTime"].get<double>() <= 1),
          bad("wallClock", clockFits), bad("screen", pair("screen", pixels)),
          bad("dpi", h.contains("dpi") && h["dpi"].is_number() && h["dpi"].get<double>() > 0 &&
                         h["dpi"].get<double>() <= 10000),
          bad("prefs", h.contains("prefs") && (h["prefs"].is_null() || h["prefs"].is_string())),
          bad("options", h.contains("options") && h["options"].is_object())})
        if (!err.empty())
            return err;
    return {};
}

// Puts the recorded options in place of the command line's.
std::string applyOptions(const Json& o, Options& options) {
    Reader r;
    // A key the recording lacks gives an empty list, which also clears what the command line asked
    // for.
    auto list = [&](const char* key) {
        return o.contains(key) ? r.texts(o[key], std::string("line 1: /options/") + key)
                               : std::vector<std::string>{};
    };
    options.scene = o.contains("scene") ? r.text(o["scene"], "line 1: /options/scene") : "";
    options.ads = o.contains("ads") ? r.text(o["ads"], "line 1: /options/ads") : "ready";
    if (!engine::parseAdOutcome(options.ads))
        r.fail("line 1: /options/ads", "unknown ads setting \"" + options.ads + "\"");
    options.prefs = list("pref");
    options.prefTexts = list("prefText");
    options.sets = list("set");
    options.installed = list("installed");
    // Tested ahead of o.value(), which throws when the key is there with another type.
    if (o.contains("autoplay") && !o["autoplay"].is_boolean())
        r.fail("line 1: /options/autoplay", "expects true or false");
    else
        options.autoplay = o.value("autoplay", false);
    // The script's events are in the recording; playing it again would double them.
    options.input.clear();
    options.headless = true;
    return r.error;
}

// The caller has checked "f" or "end". The list keys match only when their value is a list, so an
// "in" that holds a number falls through to the last branch and is refused as an unknown field.
FrameLine readFrame(const Json& j, const std::string& where, bool measured, Reader& r) {
    FrameLine f;
    for (const auto& [key, value] : j.items()) {
        const std::string at = where + ": /" + key;
        if (key == "f" || key == "end") {
            continue;
        } else if (key == "dt") {
            // A frame of up to a day (a machine that slept); the engine caps what it plays.
            if (!value.is_number() || !(value.get<double>() >= 0 && value.get<double>() <= 86400))
                r.fail(at, "expects a frame time in seconds from 0 to 86400");
            else
                f.dt = value.get<double>();
        } else if (key == "in" && value.is_array()) {
            for (std::size_t i = 0; i < value.size(); ++i)
                f.events.push_back(r.event(value[i], at + "/" + std::to_string(i)));
        } else if (key == "ad" && value.is_array()) {
            for (std::size_t i = 0; i < value.size(); ++i)
                f.decisions.push_back(r.decision(value[i], at + "/" + std::to_string(i)));
        } else if (key == "tr") {
            f.trace = r.texts(value, at);
        } else if (key == "screen") {
            auto v = r.vec(value, at);
            // When `v` is empty, vec() has already set its own message and fail() keeps that one.
            // This one is for a proper pair with a side below 1.
            if (v && v->x >= 1 && v->y >= 1)
                f.screen = glm::ivec2(*v);
            else
                r.fail(at, "expects [width, height] in pixels");
        } else if (key == "log" && value.is_array()) {
            for (std::size_t i = 0; i < value.size(); ++i) {
                const std::string line = at + "/" + std::to_string(i);
                const auto parts = r.texts(value[i], line);
                // An entry that is no list comes back empty and fails the size test before
                // parts[0] is touched.
                if (parts.size() != 2 ||
                    (parts[0] != "info" && parts[0] != "warning" && parts[0] != "error"))
                    r.fail(line, "expects [\"info\"|\"warning\"|\"error\", text]");
                else
                    f.logLines.emplace_back(parts[0], parts[1]);
            }
        } else if (key == "dl" && value.is_array()) {
            for (std::size_t i = 0; i < value.size(); ++i)
                if (!value[i].is_number_unsigned())
                    r.fail(at + "/" + std::to_string(i), "expects the number of a download");
                else
                    f.downloads.push_back(value[i].get<std::size_t>());
        } else if (key == "dp" && value.is_array()) {
            for (std::size_t i = 0; i < value.size(); ++i) {
                const Json& p = value[i];
                if (!p.is_array() || p.size() != 2 || !p[0].is_number_unsigned() ||
                    !p[1].is_number() || !(p[1].get<double>() >= 0 && p[1].get<double>() <= 1))
                    r.fail(at + "/" + std::to_string(i),
                           "expects [download, progress from 0 to 1]");
                else
                    f.progress.emplace_back(p[0].get<std::size_t>(), p[1].get<float>());
            }
        } else if (key == "url" && value.is_array()) {
            for (std::size_t i = 0; i < value.size(); ++i)
                if (!value[i].is_boolean())
                    r.fail(at + "/" + std::to_string(i), "expects true or false");
                else
                    f.links.push_back(value[i].get<bool>());
        } else if (key == "quit") {
            f.quit = value.is_boolean() && value.get<bool>();
        } else {
            r.fail(cut(at), "unknown field " + engine::jsonExcerpt(value));
        }
    }
    // Frame 0 and the end line carry no "dt", because only beforeFrame() writes one. In any other
    // measured frame a missing one would silently play as 0 seconds.
    if (measured && !j.contains("end") && j.value("f", 0L) > 0 && !j.contains("dt"))
        r.fail(where, "a measured frame has no \"dt\"");
    return f;
}

// A replay's preference folder is "fusetag-replay.<pid>.XXXXXX" in the temporary folder.
constexpr std::string_view kReplayFolderPrefix = "fusetag-replay.";

// Removes the preference folders of replays whose process is gone (killed before it could
// remove its own). Only this user's folders, and only where the process is surely gone.
void sweepReplayFolders() {
    std::error_code ec;
    const std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
    if (ec)
        return;
    // If the folder cannot be opened, the iterator made with `ec` is at its end at once and
    // nothing is swept.
    for (const auto& entry : std::filesystem::directory_iterator(tmp, ec)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(kReplayFolderPrefix))
            continue;
        const std::string rest = name.substr(kReplayFolderPrefix.size());
        const std::size_t dot = rest.find('.');
        long pid = 0;
        auto [end, parsed] = std::from_chars(rest.data(), rest.data() + dot, pid);
        // For the rest "4711.aB3xYz", dot is 4, the digits end right at it, and 11 - 4 = 7 is the
        // dot and the six characters from mkdtemp(). A pid of 0 or less is passed over because
        // kill() takes such numbers to mean process groups.
        if (dot == std::string::npos || dot == 0 || parsed != std::errc() ||
            end != rest.data() + dot || rest.size() - dot != 7 || pid <= 0)
            continue;
        struct stat st {};
        // lstat() does not follow a symbolic link, so a link with a fitting name is no folder here
        // and stays.
        if (::lstat(entry.path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != ::getuid())
            continue;
        // Signal 0 sends nothing and only asks whether the process exists. A failure with EPERM
        // means it does, under another user, so only ESRCH lets the folder go. If the pid is in
        // use again, the folder stays for a later sweep.
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue;
        std::error_code ignored;
        std::filesystem::remove_all(entry.path(), ignored);
    }
}

// Reads and checks the whole recording before it makes a folder, so a malformed file is refused
// without leaving one behind. `options` may already be changed when it fails.
std::unique_ptr<Recording> openReplay(Options& options, std::string& error) {
    const std::filesystem::path file = options.replay;
    auto fail = [&](const std::string& what) -> std::unique_ptr<Recording> {
        error = "--replay " + file.string() + ": " + what;
        return nullptr;
    };
    const engine::FileText read = engine::readRegularFile(file, kMaxRecordingBytes);
    if (!read.ok())
        return fail(read.error);
    const std::string& text = read.text;

    std::vector<std::string_view> lines;
    bool cutShort = false;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t nl = text.find('\n', at);
        if (nl == std::string::npos) {
            cutShort = true; // a line the recorder never finished
            break;
        }
        // The views point into read.text, which lives to the end of this function. The line break
        // is not part of the line.
        lines.push_back(std::string_view(text).substr(at, nl - at));
        at = nl + 1;
    }
    if (lines.empty())
        return fail(cutShort ? "the file ends inside its first line" : "the file is empty");

    engine::JsonFile header = engine::parseJson(lines[0]);
    if (!header.ok())
        return fail("line 1: " + cut(header.error, kParseErrorChars));
    if (auto err = checkHeader(header.value); !err.empty())
        return fail(err);
    if (auto err = applyOptions(header.value["options"], options); !err.empty())
        return fail(err);
    const bool measured = header.value["frames"] == "measured";

    Reader r;
    std::vector<FrameLine> frames;
    std::optional<FrameLine> end;
    for (std::size_t i = 1; i < lines.size() && r.error.empty(); ++i) {
        const std::string where = "line " + std::to_string(i + 1);
        if (end)
            return fail(where + ": a line after the end line");
        engine::JsonFile line = engine::parseJson(lines[i]);
        if (!line.ok())
            return fail(where + ": " + cut(line.error, kParseErrorChars));
        const Json& j = line.value;
        if (!j.is_object())
            return fail(where + ": expects an object, got " + engine::jsonExcerpt(j));
        if (j.contains("end")) {
            // With frames 0 to 5 read, the end line has to say 5. The cast comes before the
            // subtraction, so no frames gives -1 and not a huge unsigned number.
            if (!j["end"].is_number_integer() || j["end"].get<long>() != long(frames.size()) - 1)
                return fail(where + ": /end: expects the number of the last frame, " +
                            std::to_string(long(frames.size()) - 1));
            end = readFrame(j, where, measured, r);
            continue;
        }
        // Each line must carry the next number, so a lost or doubled line is found here and
        // frames[n] is frame n.
        if (!j.contains("f") || !j["f"].is_number_integer() ||
            j["f"].get<long>() != long(frames.size()))
            return fail(where + ": /f: expects frame " + std::to_string(frames.size()));
        frames.push_back(readFrame(j, where, measured, r));
    }
    if (!r.error.empty())
        return fail(r.error);
    if (frames.empty())
        return fail("the recording has no frames");

    // The preference file as the recorded game found it, in a folder of the replay's own,
    // so the player's own preferences are neither read nor written.
    sweepReplayFolders();
    std::string dir = (std::filesystem::temp_directory_path() /
                       (std::string(kReplayFolderPrefix) + std::to_string(::getpid()) + ".XXXXXX"))
                          .string();
    // mkdtemp() replaces the six X in `dir` itself and makes the folder accessible to this user
    // alone. `dir` is the real path only after this call.
    if (!::mkdtemp(dir.data()))
        return fail("cannot make a folder for the recorded preferences");
    if (header.value["prefs"].is_string()) {
        std::ofstream out(std::filesystem::path(dir) / "prefs.json", std::ios::binary);
        out << header.value["prefs"].get<std::string>();
        // The flush brings out a failed write while it can still be reported. No Replayer exists
        // yet to remove the folder, so that is done here.
        if (!out.flush()) {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
            return fail("cannot write the recorded preferences to " + dir);
        }
    }
    options.prefsDir = dir;
    return std::make_unique<Replayer>(file, std::move(header.value), std::move(frames),
                                      std::move(end), dir);
}

} // namespace

// A null result has two meanings: with `error` set the request failed, and with `error` untouched
// neither a recording nor a replay was asked for. A replay wins when both are. Since it rewrites
// `options`, this has to run before the engine is set up from them.
std::unique_ptr<Recording> Recording::open(Options& options, std::string& error) {
    if (!options.replay.empty())
        return openReplay(options, error);
    if (options.record.empty())
        return nullptr;
    // Close-on-exec: a link opener the game starts must not inherit it.
    std::FILE* file = std::fopen(options.record.c_str(), "we");
    if (!file) {
        error = "--record: cannot write the file " + options.record;
        return nullptr;
    }
    return std::make_unique<Recorder>(file, options);
}

} // namespace app
