/*
 * Turns the command line into an Options value and from there into the settings of the engine's
 * modules. Validators attached to each option refuse bad text while CLI11 parses, so parseOptions
 * returns either a complete result or nothing plus an exit code. checkOptions then judges values
 * that are fine alone but not together, and needs the frame time for it. moduleOptions comes last
 * and copies the values over without checking them again.
 */
#include "Options.hpp"

#include "FieldOverrides.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace app {

namespace {

// A command line can be long: messages quote the start of a value.
std::string shown(const std::string& text) {
    constexpr std::size_t kMost = 80;
    return "\"" + (text.size() <= kMost ? text : text.substr(0, kMost) + "...") + "\"";
}

// strtod takes "nan", "inf" and "1e309" (as inf): each would let a run go on forever.
CLI::Validator finiteNumber(double least, bool leastAllowed, std::string what) {
    // The lambda captures by value because the validator outlives this call. An empty return
    // accepts the text; anything else becomes the error message.
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            char* end = nullptr;
            // strtod sets errno on a range error but does not clear it on success, so an old
            // ERANGE would refuse a good number.
            errno = 0;
            const double v = std::strtod(text.c_str(), &end);
            // Comparing `end` with the end of the text refuses trailing characters, such as the
            // "s" in "5s".
            const bool whole = !text.empty() && end == text.c_str() + text.size();
            if (!whole || errno == ERANGE || !std::isfinite(v) || v < least ||
                (!leastAllowed && v == least))
                return "expects " + what + ", got " + shown(text);
            return {};
        },
        what);
}

// from_chars takes no sign for unsigned types and fails on values past T's range, where
// strtoull would wrap "-1" and saturate the rest.
template <class T> CLI::Validator wholeNumber(T least, std::string what) {
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            T v{};
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
            // Parsing stops at the first character that does not fit, so "1.5" yields 1 with `end`
            // at the dot and is refused.
            if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v < least)
                return "expects " + what + ", got " + shown(text);
            return {};
        },
        what);
}

const CLI::Validator keyValue(
    [](std::string& text) -> std::string {
        auto eq = text.find('=');
        // Only the key has to be there: "name=" passes with an empty value, "=5" does not.
        if (eq == std::string::npos || eq == 0)
            return "expects KEY=VALUE, got " + shown(text);
        return {};
    },
    "KEY=VALUE");

const CLI::Validator fieldOverride(
    [](std::string& text) -> std::string {
        // The result is thrown away, as this checks the form alone. Whether the type and field
        // exist is left to checkOverride.
        FieldOverride unused;
        return parseOverride(text, unused);
    },
    "PATH:TYPE.FIELD=JSON");

const CLI::Validator adsSetting(
    [](std::string& text) -> std::string {
        for (const char* known : {"ready", "none", "close-early", "fail"})
            if (text == known)
                return {};
        return "expects ready, none, close-early or fail, got " + shown(text);
    },
    "ready|none|close-early|fail");

const CLI::Validator windowSize(
    [](std::string& text) -> std::string {
        WindowSize unused;
        return parseWindowSize(text, unused);
    },
    "WxH");

} // namespace

std::string parseWindowSize(const std::string& text, WindowSize& size) {
    // The first 'x' splits the text: "540x960" gives the ranges 0 to 3 and 4 to 7. In "540x960x2"
    // the second range is "960x2", where parsing stops short of the end, so it is refused.
    const auto x = text.find('x');
    auto side = [&](std::size_t from, std::size_t to, int& out) {
        auto [end, ec] = std::from_chars(text.data() + from, text.data() + to, out);
        return from < to && ec == std::errc() && end == text.data() + to;
    };
    // Work goes into a local, so `size` is left untouched on every error.
    WindowSize s;
    if (x == std::string::npos || !side(0, x, s.width) || !side(x + 1, text.size(), s.height))
        return "expects WIDTHxHEIGHT in pixels (such as 540x960), got " + shown(text);
    // Negative sides parse as integers, so this check on the bounds has to follow the parsing.
    if (s.width < WindowSize::kLeast || s.height < WindowSize::kLeast ||
        s.width > WindowSize::kMost || s.height > WindowSize::kMost)
        return "expects each side from " + std::to_string(WindowSize::kLeast) + " to " +
               std::to_string(WindowSize::kMost) + " pixels, got " + shown(text);
    size = s;
    return {};
}

// On success `code` is not written; on nullopt it holds what the process should exit with, which
// is 0 after a help request.
std::optional<Options> parseOptions(int argc, char** argv, int& code) {
    Options o;
    CLI::App cli{"Fuse Tag: a bomb-tag match and an obstacle run."};
    cli.add_flag("--headless", o.headless, "Run without window or audio, at 60 frames a second");
    cli.add_option("--scene", o.scene, "Start in this scene (by name) instead of build index 0");
    // Zero itself is refused here, while --at accepts it, since a screenshot may be taken at the
    // very start.
    cli.add_option("--seconds", o.seconds, "Stop after this many seconds of unscaled time")
        ->check(finiteNumber(0, false, "a number of seconds above 0"));
    cli.add_option("--frames", o.frames, "Stop after this many frames")
        ->check(wholeNumber<long>(1, "a whole number of frames from 1"));
    cli.add_option("--seed", o.seed, "Seed of the random generator")
        ->check(wholeNumber<std::uint64_t>(0, "a whole number from 0 to 18446744073709551615"));
    cli.add_option("--prefs-dir", o.prefsDir, "Folder of the preference file");
    cli.add_option("--trace", o.trace, "Write every observable event to this JSON-lines file");
    cli.add_option("--input", o.input, "Headless: a JSON script of timed input actions");
    cli.add_flag("--autoplay", o.autoplay, "A bot plays through the same input a person uses");
    cli.add_option("--ads", o.ads, "Ad fill and outcome")->check(adsSetting);
    cli.add_option("--screenshot", o.screenshot, "Write a PNG of the frame at --at, then exit");
    cli.add_option("--at", o.at, "Game time in seconds of the screenshot")
        ->check(finiteNumber(0, true, "a number of seconds from 0"));
    cli.add_option("--pref", o.prefs, "KEY=VALUE: preset a preference (repeatable)")
        ->check(keyValue);
    cli.add_option("--pref-text", o.prefTexts, "KEY=VALUE: preset a text preference")
        ->check(keyValue);
    cli.add_option("--set", o.sets, "PATH:TYPE.FIELD=JSON: override a component field")
        ->check(fieldOverride);
    cli.add_option("--installed", o.installed, "Package the device reports as installed");
    // Two checks apply: the first insists on a whole number without trailing text, the second
    // limits it to 1000.
    cli.add_option("--fps", o.fps,
                   "Frame cap where vsync does not hold (default: the display's rate, else 60; "
                   "0: uncapped)")
        ->check(wholeNumber<int>(0, "a whole number of frames a second from 0"))
        ->check(CLI::Range(0, 1000));
    // Kept as text during parsing, so that o.window is set only when a size was given.
    std::string window;
    auto* windowOption =
        cli.add_option("--window", window, "WxH: the window's size in pixels (and a screenshot's)")
            ->check(windowSize);
    auto* record = cli.add_option("--record", o.record, "Write a recording of this game to FILE");
    // --headless, --trace and --fps stay usable with a replay, as they are not in the list below.
    // The exclusions must come after the options are added, because get_option throws on a name it
    // does not know.
    auto* replay = cli.add_option("--replay", o.replay,
                                  "Play a recording back headless, with the recorded frame times");
    // A replay takes what changes the game from its recording.
    for (const char* name :
         {"--scene", "--seconds", "--frames", "--seed", "--prefs-dir", "--input", "--autoplay",
          "--ads", "--screenshot", "--at", "--pref", "--pref-text", "--set", "--installed"})
        replay->excludes(cli.get_option(name));
    replay->excludes(record);
    replay->excludes(windowOption);
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Help and version exit 0; every refused command line exits 2.
        code = cli.exit(e) == 0 ? 0 : kUsageError;
        return std::nullopt;
    }
    if (!window.empty()) {
        WindowSize size;
        (void)parseWindowSize(window, size); // checked by its validator
        o.window = size;
    }
    return o;
}

// Refuses a screenshot time the run cannot reach; an empty string means the options agree.
// `frameTime` is the length of one frame in seconds.
std::string checkOptions(const Options& o, double frameTime) {
    if (o.screenshot.empty())
        return {};
    // Game time never runs ahead of unscaled time, so a run that stops earlier never gets there.
    double end = std::numeric_limits<double>::infinity();
    // With neither limit given, the end stays infinite and any --at passes. With both, the earlier
    // one counts.
    if (o.seconds)
        end = *o.seconds;
    if (o.frames)
        end = std::min(end, double(*o.frames) * frameTime);
    // 300 frames of 1/60 s end at 5 s, so --at 6 is refused. The small tolerance lets --at 5
    // through even if the product rounds to just below 5.
    if (o.at > end + 1e-9) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "--at %g is past the end of the run (%g s): no screenshot would be written",
                      o.at, end);
        return text;
    }
    return {};
}

// `window` is the caller's decision and o.headless is not consulted here. The same flag asks for
// the audio device, so a run without a window asks for none.
engine::ModuleOptions moduleOptions(const Options& o, bool window) {
    engine::ModuleOptions mo;
    mo.input.script = o.input;
    mo.render = {.window = window, .screenshot = o.screenshot, .screenshotAt = o.at};
    mo.audio.device = window;
    mo.ads.outcome = o.ads;
    return mo;
}

} // namespace app
