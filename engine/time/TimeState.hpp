// The frame's clock values, owned by the running engine and read by Time.
#pragma once

#include <cstdint>

namespace engine {

struct TimeState {
    // What Time::deltaTime reads: deltaTime, or fixedDeltaTime inside fixed steps. First,
    // so the most read value needs no offset and no branch.
    float activeDeltaTime = 0;
    float timeScale = 1;         // the game's own scale, as it set it
    float pauseScale = 1;        // 0 while the game is paused, over timeScale
    float deltaTime = 0;         // scaled seconds this frame
    float unscaledDeltaTime = 0; // real seconds this frame
    double time = 0;             // scaled game seconds since start
    double timeCarry = 0;        // compensation for drift-free accumulation
    double realtime = 0;         // real seconds since start, from the clock
    double unscaledTime = 0;
    double fixedTime = 0; // game time of the last fixed step
    std::uint64_t fixedSteps = 0;
    float fixedDeltaTime = 0.02f; // seconds of scaled time per fixed step
    std::uint64_t frameCount = 0;
    bool inFixedStep = false;

    // The scale game time runs at: the game's own, stopped while paused.
    [[nodiscard]] float runningScale() const { return timeScale * pauseScale; }
};

namespace detail {
// The running engine's time; set while an engine exists.
extern TimeState* currentTime;
} // namespace detail

} // namespace engine
