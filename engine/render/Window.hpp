// Window: the SDL2 window with its OpenGL 3.3 core context. Turns the platform's events
// into raw input events (pixels from the bottom-left, y up), keeps Screen's size current,
// toggles full screen on F11 and asks the application to quit when closed. An offscreen
// window (no display needed) serves headless screenshots.
#pragma once

#include <glm/glm.hpp>

#include <functional>
#include <memory>
#include <string>

struct SDL_Window;

namespace engine {

class InputSystem;

struct WindowOptions {
    int width = 540, height = 960; // pixels
    std::string title = "Fuse Tag";
    bool offscreen = false; // render without a display (never shown)
    bool vsync = true;      // wait for the display's refresh when swapping
};

class Window {
public:
    // Opens the window; nullptr and `error` set when it cannot.
    static std::unique_ptr<Window> open(const WindowOptions& options, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Moves pending platform events into `input` (may be nullptr) and handles resize,
    // F11 and close. `observer` sees every raw SDL event first (the overlay's back end).
    void pollEvents(InputSystem* input);
    std::function<void(const void* sdlEvent)> observer;

    [[nodiscard]] bool closeRequested() const { return closeRequested_; }
    [[nodiscard]] glm::ivec2 drawableSize() const;
    // Asks for a new size in pixels (the platform may give another).
    void resize(glm::ivec2 size);
    void setFullscreen(bool on);
    [[nodiscard]] bool fullscreen() const { return fullscreen_; }
    void setScreenSaverAllowed(bool allowed);
    void swap();

    [[nodiscard]] bool offscreen() const { return offscreen_; }
    [[nodiscard]] SDL_Window* handle() const { return window_; }
    [[nodiscard]] void* glContext() const { return context_; }

private:
    Window() = default;
    glm::vec2 toPixels(float x, float y) const; // window coordinates to y-up pixels

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    void* controller_ = nullptr;
    bool offscreen_ = false;
    bool fullscreen_ = false;
    bool closeRequested_ = false;
    int screenSaver_ = -1;
};

// Whether a real display is there to open a window on (not the offscreen driver).
[[nodiscard]] bool displayAvailable();

} // namespace engine
