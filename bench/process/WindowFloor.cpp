// The floor under the game's first frame: the platform's window with its OpenGL 3.3 core
// context, cleared and shown once. Nothing else of the engine: no modules, no scene.
#include "engine/platform/Window.hpp"

#include <cstdio>
#include <string>

int main() {
    std::string error;
    auto window = engine::Window::open(engine::WindowOptions{}, error); // the game's size

    if (!window) {
        std::fprintf(stderr, "process_window_floor: %s\n", error.c_str());
        return 1;
    }
    // Through the context's own entry points, as the engine loads them.
    auto load = engine::Window::glLoader();
    auto clearColor = reinterpret_cast<void (*)(float, float, float, float)>(load("glClearColor"));
    auto clear = reinterpret_cast<void (*)(unsigned)>(load("glClear"));
    if (!clearColor || !clear) {
        std::fprintf(stderr, "process_window_floor: no glClear\n");
        return 1;
    }
    constexpr unsigned colourAndDepth = 0x4000 | 0x0100; // GL_COLOR_BUFFER_BIT, GL_DEPTH_BUFFER_BIT
    clearColor(0.2f, 0.3f, 0.4f, 1);
    clear(colourAndDepth);
    window->swap();
    return 0;
}
