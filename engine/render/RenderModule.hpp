// The drawing module: the window, the 3D renderer (MeshRenderer, Camera, Light), the
// painter for overlays, and screenshots.
#pragma once

#include <filesystem>

namespace engine {

class Engine;

struct RenderOptions {
    bool window = false;              // open the window when a display exists
    std::filesystem::path screenshot; // write a PNG of the frame at screenshotAt, then quit
    double screenshotAt = 0;          // game seconds
};

// Registers MeshRenderer, Camera and Light and adds the RenderSystem. With
// `options.window` it opens the window when a display exists (headless otherwise);
// with `options.screenshot` it writes the frame at `screenshotAt` game seconds as a PNG
// and quits.
void installRenderModule(Engine& engine, const RenderOptions& options);

// Registers the component types only (for tools that read scenes).
void registerRenderTypes();

} // namespace engine
