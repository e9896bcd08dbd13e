// EventPump: drains the platform's event queue once a frame for one window. Device events
// (keys, mouse, fingers, the game pad) become raw InputEvents in pixels from the
// bottom-left, y up; F11 toggles full screen; the window's own events go to the callbacks.
#pragma once

#include "engine/platform/InputEvent.hpp"

#include <glm/glm.hpp>

#include <functional>
#include <string>
#include <vector>

namespace engine {

class Window;

class EventPump {
public:
    // `window` must outlive the pump.
    explicit EventPump(Window& window);
    ~EventPump();
    EventPump(const EventPump&) = delete;
    EventPump& operator=(const EventPump&) = delete;

    // Appends the device events that arrived since the last call to `out`, in order.
    void poll(std::vector<InputEvent>& out);

    // Sees every raw SDL event first (the overlay's back end).
    std::function<void(const void* sdlEvent)> observer;
    // Asked after the observer: true keeps the event from becoming input (a debug window
    // that has the mouse or keyboard).
    std::function<bool(const void* sdlEvent)> capture;
    // The window's drawable size changed (pixels); told once for each new size.
    std::function<void(glm::ivec2 size)> onResize;
    // The player closed the window.
    std::function<void()> onClose;
    // A platform request failed (full screen); the text says why.
    std::function<void(const std::string& text)> onWarning;

private:
    void reportSize();

    Window& window_;
    glm::ivec2 reported_;        // the drawable size onResize last told
    void* controller_ = nullptr; // the first game pad plugged in
};

} // namespace engine
