// Pause: the game-facing switch that stops the game and its audio. It is a factor of its
// own over the time scale, so a pause leaves Time::timeScale as the game set it and
// resuming gives back whatever scale the game set meanwhile.
#pragma once

#include <string_view>

namespace engine {

class Pause {
public:
    // Stops the game: no fixed steps, scaled waits and named operations stand still,
    // agents, animators and tweens hold, music and sounds pause. Refused (false) while a
    // full-screen ad shows or a scene change is under way, or without the pause module.
    // `why` names the cause in the trace ("key", "button", "focus").
    static bool pause(std::string_view why = "game");
    // Lets the game and its audio go on; false when it was not paused.
    static bool resume(std::string_view why = "game");
    [[nodiscard]] static bool isPaused();
};

} // namespace engine
