// InputEvent: one raw device event (a key, a mouse button or move, a finger, a game-pad
// stick) from the window's event pump, an input script or a test, turned into the next
// frame's input state in step 1.
#pragma once

#include "engine/platform/KeyCode.hpp"

#include <glm/glm.hpp>

#include <string>

namespace engine {

struct InputEvent {
    enum class Kind {
        KeyDown,
        KeyUp,
        MouseMove,  // position
        MouseDown,  // button, position
        MouseUp,    // button, position
        FingerDown, // finger, position
        FingerMove, // finger, position
        FingerUp,   // finger, position
        FingerCancel,
        Stick,     // value: the game pad's left stick, x right and y up, each -1..1
        FocusLost, // the window lost focus: every held key and button is released
    };
    Kind kind = Kind::KeyDown;
    KeyCode key = KeyCode::None;
    int button = 0;            // mouse button: 0 left, 1 right, 2 middle
    int finger = 0;            // finger id as the device reports it
    glm::vec2 position{0};     // pixels from the bottom-left corner, y up
    bool keepPosition = false; // a finger lifts where it last was
    glm::vec2 value{0};
};

} // namespace engine
