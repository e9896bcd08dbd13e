// Touch: one finger on the screen during a frame, as Input reports it.
#pragma once

#include <glm/glm.hpp>

namespace engine {

// Began on the frame the finger lands, Moved or Stationary while it stays, Ended on the
// frame it lifts, Canceled when the system takes it away. Every touch is seen as Began
// for one frame and as Ended (or Canceled) for one frame.
enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;           // stable while the finger stays down; small, reused
    glm::vec2 position{0};      // pixels from the bottom-left corner, y up
    glm::vec2 deltaPosition{0}; // pixels moved since the previous frame (0 on Began)
    TouchPhase phase = TouchPhase::Began;
};

} // namespace engine
