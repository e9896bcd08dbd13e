// FrameStepTimes: the real time each step of a frame took, measured only while someone
// asks for it (Engine::setStepTimes), for the inspector's frame panel.
#pragma once

#include <array>

namespace engine {

struct FrameStepTimes {
    static constexpr int stepCount = 10;
    // The steps as Engine.cpp numbers them, 1 to 10.
    static constexpr std::array<const char*, stepCount> names{
        "input",      "time",          "start",       "fixed steps",  "update",
        "operations", "agents, anims", "late update", "end of frame", "drawing"};
    std::array<double, stepCount> seconds{}; // of the last frame that ran
    double frameSeconds = 0;                 // the whole of that frame
};

} // namespace engine
