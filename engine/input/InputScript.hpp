// InputScript: timed input actions read from JSON (`--input SCRIPT`), played into the
// input queue as a person's devices would, so a headless run can be scripted end to end.
//
// The document is a list of actions, or {"actions": [...]}. Every action has "at"
// (unscaled seconds from the start of the run) and one of:
//   {"press": "Canvas/Menu/Play", "hold": 0, "pointer": "mouse"|"touch", "within": 0}
//       presses the pointer at the object's screen point (an interface element's centre,
//       a 3D object's projection) and releases it `hold` seconds later (at the earliest
//       the next frame); with "within" the object is looked for every frame for that long
//   {"drag": "PATH" | [x, y], "to": [x, y] | "by": [dx, dy], "for": 0.25, "pointer": ...}
//       presses, moves evenly over `for` seconds, releases the frame after arriving
//   {"joystick": [x, y], "for": 2}    holds the game pad's stick (x right, y up, -1..1)
//                                     for `for` seconds; without "for" it stays
//   {"key": "Space", "for": 0}        presses a key and releases it `for` seconds later
//   {"keyDown": "LeftShift"}, {"keyUp": "LeftShift"}
//   {"mouse": "move"|"down"|"up"|"click", "position": [x, y], "button": 0}
//   {"touch": "down"|"move"|"up"|"cancel", "finger": 0, "position": [x, y]}
// Positions are pixels from the bottom-left corner, y up. A bad action is logged as an
// error naming the file and its JSON path, and skipped. A script holds at most
// kMaxActions actions and its file at most kMaxFileBytes bytes; a larger one is refused
// whole.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class InputSystem;

class InputScript {
public:
    static constexpr std::size_t kMaxActions = 100'000;
    static constexpr std::size_t kMaxFileBytes = 4u << 20;

    // Reads actions from a script's JSON text; errors are logged and the bad actions left
    // out (text that is not JSON gives a script with no actions and that error).
    static InputScript fromText(std::string_view text, std::string_view source = "<memory>");
    // Reads a script file; a file that cannot be read, is not a regular file (a fifo, a
    // device) or is larger than kMaxFileBytes logs an error and gives nothing.
    static std::optional<InputScript> load(const std::filesystem::path& file);

    // Queues the events of everything due by `now` (seconds since the script began).
    // Events scheduled while this runs wait for the next call.
    void advance(double now, InputSystem& input);
    [[nodiscard]] bool finished() const { return steps_.empty() && incoming_.empty(); }
    [[nodiscard]] std::size_t actionCount() const { return actions_; }
    // Reasons for the actions that were left out ("/3: unknown key \"Spce\"").
    [[nodiscard]] const std::vector<std::string>& errors() const { return errors_; }

    // Runs `run` at `at` seconds (internal; also used by the parser).
    struct Context;
    using StepFn = std::function<void(Context&)>;
    void schedule(double at, StepFn run);

private:
    friend struct InputScriptReader; // the JSON reader, in the .cpp
    struct Step {
        double at = 0;
        std::uint64_t seq = 0;
        StepFn run;
    };
    // A heap on (at, seq), earliest on top: each frame pays for the steps it runs.
    std::vector<Step> steps_;
    // Scheduled since the last advance() began; they join the heap at the next one.
    std::vector<Step> incoming_;
    std::uint64_t nextSeq_ = 0;
    std::size_t actions_ = 0;
    std::vector<std::string> errors_;
    std::string source_;
};

struct InputScript::Context {
    InputScript& script;
    InputSystem& input;
    double now;
    // Runs `run` at `at`, but no earlier than the next frame.
    void later(double at, StepFn run) { script.schedule(at, std::move(run)); }
};

} // namespace engine
