// Time: the frame's clocks as game code reads them, from the running engine (set in
// step 2 of its frame).
#pragma once

#include "engine/time/Clock.hpp"
#include "engine/time/TimeState.hpp"

#include <cstdint>

namespace engine {

class Time {
public:
    // Scale of game time against real time; 0 stops named operations, waits and fixed steps.
    [[nodiscard]] static float timeScale();
    static void setTimeScale(float scale);
    // Scaled seconds this frame (fixedDeltaTime inside fixed steps and physics reports).
    [[nodiscard]] static float deltaTime() { return detail::currentTime->activeDeltaTime; }
    // Real seconds this frame (the fixed frame time in headless and test runs).
    [[nodiscard]] static float unscaledDeltaTime();
    // Scaled game seconds since start; 0 on the first frame.
    [[nodiscard]] static double time();
    // Real seconds since start, from the engine's Clock.
    [[nodiscard]] static double realtimeSinceStartup();
    // Seconds of scaled time per fixed step (0.02).
    [[nodiscard]] static float fixedDeltaTime();
    // Frames begun since start; the first frame is 1.
    [[nodiscard]] static std::uint64_t frameCount();
    // The device's date and time: the system's wall clock, or the one a test or a
    // headless run gave the engine.
    [[nodiscard]] static const WallClock& wallClock();
};

} // namespace engine
