// Window: the SDL2 window with its OpenGL 3.3 core context. An offscreen window (no
// display needed) serves headless screenshots. Its events come through an EventPump.
// Failures come back as values: this layer has no log.
#pragma once

#include "engine/platform/WindowedSize.hpp"

#include <glm/glm.hpp>

#include <memory>
#include <string>

struct SDL_Window;

namespace engine {

struct WindowOptions {
    int width = 540, height = 960; // pixels
    std::string title = "Fuse Tag";
    bool offscreen = false; // render without a display (never shown)
    bool vsync = true;      // wait for the display's refresh when swapping
};

class Window {
public:
    // Opens the window with its context made current; nullptr and `error` set when it
    // cannot.
    static std::unique_ptr<Window> open(const WindowOptions& options, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    [[nodiscard]] glm::ivec2 drawableSize() const;
    // Window coordinates (points from the top-left) to drawable pixels from the
    // bottom-left, y up.
    [[nodiscard]] glm::vec2 toPixels(float x, float y) const;
    // Asks for a new size in pixels (the platform may give another).
    void resize(glm::ivec2 size);
    // Empty on success, else why it did not change.
    [[nodiscard]] std::string setFullscreen(bool on);
    [[nodiscard]] bool fullscreen() const { return fullscreen_; }
    void setScreenSaverAllowed(bool allowed);
    void swap();
    // Whether swapping waits for the display's refresh as far as the driver says; a driver
    // may grant it and not keep it (software rendering), which only the presents show.
    [[nodiscard]] bool vsyncGranted() const { return vsync_; }
    // Turns waiting for the refresh on or off; false when the driver refuses.
    bool setVsync(bool on);
    // The refresh rate in hertz of the display the window is on; 0 when unknown.
    [[nodiscard]] double refreshRate() const;

    // Where the drawing code finds the OpenGL functions of the current context.
    using GlLoader = void* (*)(const char* name);
    [[nodiscard]] static GlLoader glLoader();

    [[nodiscard]] bool offscreen() const { return offscreen_; }
    [[nodiscard]] SDL_Window* handle() const { return window_; }
    [[nodiscard]] void* glContext() const { return context_; }

private:
    Window() = default;

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool offscreen_ = false;
    bool fullscreen_ = false;
    bool coversDisplay_ = false; // full screen made by hand: no window manager to ask
    bool vsync_ = false;
    WindowedSize windowed_;
    int screenSaver_ = -1;
};

// Whether a real display is there to open a window on (not the offscreen driver). On yes
// the connection stays open for the next Window::open to take over.
[[nodiscard]] bool displayAvailable();

} // namespace engine
