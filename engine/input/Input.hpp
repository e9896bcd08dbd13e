// Input: what the player does this frame — touches, mouse, keys, game pad and axes —
// as game code reads it. Screen positions are pixels from the bottom-left corner, y up.
// The window feeds it from SDL2; headless runs from an input script; tests and the
// autoplay bot through the simulate calls below. Each frame's state is fixed in step 1.
#pragma once

#include "engine/input/Touch.hpp"
#include "engine/platform/KeyCode.hpp"

#include <glm/glm.hpp>

#include <string_view>

namespace engine {

class Input {
public:
    // --- touches (the mouse never creates touches) ---
    [[nodiscard]] static int touchCount();
    // The i-th touch of this frame, oldest first; a default touch when i is out of range.
    [[nodiscard]] static Touch getTouch(int i);

    // --- mouse; buttons 0 left, 1 right, 2 middle ---
    [[nodiscard]] static glm::vec2 mousePosition();
    // Pressed this frame.
    [[nodiscard]] static bool getMouseButtonDown(int button);
    // Held; true on the press frame too, even when released within it.
    [[nodiscard]] static bool getMouseButton(int button);
    // Released this frame (down and up can both be true in one frame).
    [[nodiscard]] static bool getMouseButtonUp(int button);

    // --- keys and game-pad buttons ---
    [[nodiscard]] static bool getKey(KeyCode key);
    [[nodiscard]] static bool getKeyDown(KeyCode key);
    [[nodiscard]] static bool getKeyUp(KeyCode key);
    [[nodiscard]] static bool anyKey();
    [[nodiscard]] static bool anyKeyDown();

    // Raw axes, -1..1, no smoothing: "Horizontal" (left/right arrows, A/D, stick x,
    // d-pad) and "Vertical" (up/down arrows, W/S, stick y, d-pad); keys give -1, 0 or 1,
    // the stick and virtual axes analogue values; the largest in magnitude wins. "Mouse X"
    // and "Mouse Y" give this frame's mouse motion in pixels. An unknown name logs an
    // error once and gives 0.
    [[nodiscard]] static float getAxis(std::string_view name);
    // Named buttons: "Jump" (Space, pad south), "Run" (shift, pad east), "Submit"
    // (Return), "Cancel" (Escape), "Pause" (Escape, pad start: a pause toggle where the
    // scene has one). Unknown names log an error once and give false.
    [[nodiscard]] static bool getButton(std::string_view name);
    [[nodiscard]] static bool getButtonDown(std::string_view name);
    [[nodiscard]] static bool getButtonUp(std::string_view name);

    // A value an on-screen control feeds into the axis `name` until changed (0 to
    // release). Takes effect at once.
    static void setVirtualAxis(std::string_view name, float value);

    // While blocked (a full-screen overlay such as a video ad holds the screen), the
    // queries above report nothing pressed, no touches and zero axes, and the interface
    // takes no presses; the mouse position still reads. The overlay itself reads the raw
    // state through InputSystem::state().
    static void setBlocked(bool blocked);
    [[nodiscard]] static bool blocked();

    // --- simulation: queued like device events and applied in step 1 of the next frame ---
    static void simulateKeyDown(KeyCode key);
    static void simulateKeyUp(KeyCode key);
    static void simulateMouseMove(glm::vec2 position);
    static void simulateMouseDown(int button, glm::vec2 position);
    static void simulateMouseUp(int button, glm::vec2 position);
    static void simulateTouchDown(int finger, glm::vec2 position);
    static void simulateTouchMove(int finger, glm::vec2 position);
    static void simulateTouchUp(int finger, glm::vec2 position);
    static void simulateTouchCancel(int finger);
    // The game pad's left stick, x right and y up, each -1..1; stays until changed.
    static void simulateStick(glm::vec2 value);
};

} // namespace engine
