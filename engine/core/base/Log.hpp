// Log: the debug log. Lines go to standard error, to the trace, and to a capture that
// tests read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Object;

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
    std::string context; // the object or component the line is about, if any
};

class Log {
public:
    // The game's own lines are written as they stand; `context` appears in the trace.
    static void info(std::string_view text, const Object* context = nullptr);
    static void warning(std::string_view text, const Object* context = nullptr);
    static void error(std::string_view text, const Object* context = nullptr);
    static void write(LogLevel level, std::string_view text, const Object* context = nullptr);
    // A line about this machine's devices (no audio device and the like): to standard
    // error and the capture but not the trace, which holds what the game does and so reads
    // the same on every machine, window or headless.
    static void device(LogLevel level, std::string_view text);

    // The recent lines written since the engine started (or since clear()): at least the
    // last window() lines, never more than twice as many.
    [[nodiscard]] static const std::vector<LogLine>& lines();
    // How many recent lines the capture keeps, in lines (at least 1).
    static constexpr std::size_t kDefaultWindow = 2000;
    static void setWindow(std::size_t lines);
    [[nodiscard]] static std::size_t window();
    static void clear();
    // Whether any captured line of `level` contains `text`.
    [[nodiscard]] static bool contains(LogLevel level, std::string_view text);
    // Echo to standard error (on by default; the harness turns it off).
    static void setEcho(bool on);

    [[nodiscard]] static const char* levelName(LogLevel level);
};

} // namespace engine
