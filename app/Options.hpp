// The command line of fusetag.
#pragma once

#include "engine/modules/Modules.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct WindowSize {
    int width = 0, height = 0; // pixels
    // Sides outside this range show nothing usable, or more than a drawing surface takes.
    static constexpr int kLeast = 64, kMost = 8192;
};

struct Options {
    bool headless = false;         // no window or audio device, fixed frame time
    std::string scene;             // start scene (default: build index 0)
    std::optional<double> seconds; // stop after this much unscaled time
    std::optional<long> frames;    // stop after this many frames
    std::optional<std::uint64_t> seed;
    std::string prefsDir;      // default: $XDG_DATA_HOME/fusetag
    std::string trace;         // JSON-lines trace file
    std::string input;         // headless input script
    bool autoplay = false;     // a bot plays
    std::string ads = "ready"; // ready|none|close-early|fail
    std::string screenshot;    // PNG written at `at` seconds, then exit
    double at = 0;
    std::vector<std::string> prefs;     // KEY=VALUE: integer when VALUE is one, else text
    std::vector<std::string> prefTexts; // KEY=VALUE: always text
    std::vector<std::string> sets;      // PATH:TYPE.FIELD=JSON
    std::vector<std::string> installed; // packages the device bridge reports installed
    std::string record;                 // write a recording of this game here
    std::string replay;                 // play this recording back, headless
    std::optional<int> fps;             // frame cap where vsync does not hold; 0 uncapped
    std::optional<WindowSize> window;   // window (and screen) size in pixels
};

// Parses "WxH" into `size`; empty on success, else why the text is refused.
[[nodiscard]] std::string parseWindowSize(const std::string& text, WindowSize& size);

// The exit code of a refused command line.
inline constexpr int kUsageError = 2;

// Parses argv; returns nullopt after printing help (code 0) or why the command line was
// refused (code kUsageError).
std::optional<Options> parseOptions(int argc, char** argv, int& code);

// What the command line asks that a headless run at `frameTime` seconds a frame cannot do;
// empty when nothing.
[[nodiscard]] std::string checkOptions(const Options& options, double frameTime);

// What each engine module is told; `window` when a display was found and not --headless.
[[nodiscard]] engine::ModuleOptions moduleOptions(const Options& options, bool window);

} // namespace app
