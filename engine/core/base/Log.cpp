/*
 * Lines end up in keep(), which echoes them to standard error if echo is on and appends them to a
 * bounded capture. write() first emits to the current trace, if there is one; device() skips that
 * step. The capture, its window and the echo flag are process-wide, not held by an engine.
 */
#include "engine/core/base/Log.hpp"

#include "engine/core/base/Object.hpp"
#include "engine/core/base/Trace.hpp"

#include <algorithm>
#include <cstdio>

namespace engine {

namespace {
std::vector<LogLine> captured;
std::size_t windowLines = Log::kDefaultWindow;
bool echo = true;

std::string contextName(const Object* context) {
    return context ? context->logName() : std::string();
}
} // namespace

const char* Log::levelName(LogLevel level) {
    switch (level) {
    case LogLevel::Info:
        return "info";
    case LogLevel::Warning:
        return "warning";
    case LogLevel::Error:
        return "error";
    }
    return "?";
}

namespace {
void keep(LogLine line) {
    if (echo)
        std::fprintf(stderr, "[%s] %s%s%s\n", Log::levelName(line.level), line.text.c_str(),
                     line.context.empty() ? "" : "  (", line.context.empty() ? "" : ")");
    // The move empties the line, so the echo comes first. With a window of 2000, the 4001st line
    // triggers the trim and the newest 2000 stay.
    captured.push_back(std::move(line));
    // Long games keep only the recent past in memory; trimming in halves keeps it cheap.
    if (captured.size() > 2 * windowLines)
        captured.erase(captured.begin(), captured.end() - std::ptrdiff_t(windowLines));
}
} // namespace

void Log::device(LogLevel level, std::string_view text) {
    keep({level, std::string(text), {}});
}

void Log::write(LogLevel level, std::string_view text, const Object* context) {
    // Stores the context's name, not its pointer, so the line stays readable after the object is
    // gone.
    LogLine line{level, std::string(text), contextName(context)};
    if (Trace* trace = Trace::current()) {
        nlohmann::json fields = {{"level", levelName(level)}, {"text", line.text}};
        if (!line.context.empty())
            fields["context"] = line.context;
        trace->emit("log", std::move(fields));
    }
    keep(std::move(line));
}

void Log::info(std::string_view text, const Object* context) {
    write(LogLevel::Info, text, context);
}
void Log::warning(std::string_view text, const Object* context) {
    write(LogLevel::Warning, text, context);
}
void Log::error(std::string_view text, const Object* context) {
    write(LogLevel::Error, text, context);
}

const std::vector<LogLine>& Log::lines() {
    // This is the live capture: a later log call may reallocate or trim it, invalidating
    // iterators.
    return captured;
}
void Log::clear() {
    captured.clear();
}
void Log::setWindow(std::size_t lines) {
    // Zero becomes 1. Shrinking trims at once: with 10 lines held, a window of 6 leaves the newest
    // 6, though keep() would tolerate 12.
    windowLines = std::max<std::size_t>(lines, 1);
    if (captured.size() > windowLines)
        captured.erase(captured.begin(), captured.end() - std::ptrdiff_t(windowLines));
}
std::size_t Log::window() {
    return windowLines;
}
void Log::setEcho(bool on) {
    echo = on;
}

bool Log::contains(LogLevel level, std::string_view text) {
    // Trimmed lines are no longer found, and an empty text matches any line of the level.
    for (const auto& l : captured)
        if (l.level == level && l.text.find(text) != std::string::npos)
            return true;
    return false;
}

} // namespace engine
