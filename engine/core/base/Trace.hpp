// Trace: one JSON object per observable event, in order, with game time, real time and
// frame number (from the running engine's time state). Written to a file (--trace) and
// captured for tests.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Trace {
public:
    Trace() = default;
    ~Trace();
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    // Starts writing to `file`; returns an empty string or why it cannot.
    std::string open(const std::filesystem::path& file);
    void close();
    // Keeps every event in memory too (tests).
    void setCapture(bool on) { capture_ = on; }
    // Sees every event as it is emitted, with its t, rt and f (recording and replay).
    using Observer = std::function<void(const nlohmann::ordered_json& line)>;
    void setObserver(Observer observer) { observer_ = std::move(observer); }
    [[nodiscard]] bool active() const { return file_ != nullptr || capture_ || observer_; }

    // Records event `e` with its own keys; t, rt and f are added here.
    void emit(std::string_view e, nlohmann::json fields = nlohmann::json::object());
    [[nodiscard]] const std::vector<nlohmann::json>& events() const { return events_; }
    void clearEvents() { events_.clear(); }

    // Records through the current trace (the running engine's), if any.
    static void event(std::string_view e, nlohmann::json fields = nlohmann::json::object());
    // The trace that event() and the log write to; the engine hands over its own while it
    // runs. Returns the one it replaces.
    [[nodiscard]] static Trace* current() { return current_; }
    static Trace* setCurrent(Trace* trace);

private:
    std::FILE* file_ = nullptr;
    bool capture_ = false;
    Observer observer_;
    std::vector<nlohmann::json> events_;
    static inline Trace* current_ = nullptr;
};

} // namespace engine
