// The drawing module: the window, the 3D renderer (MeshRenderer, Camera, Light), the
// painter for overlays, and screenshots.
#pragma once

namespace engine {

class Engine;
struct ModuleOptions;

// Registers MeshRenderer, Camera and Light and adds the RenderSystem. With
// `options.window` it opens the window when a display exists (headless otherwise);
// with `options.screenshot` it writes the frame at `screenshotAt` game seconds as a PNG
// and quits.
void installRenderModule(Engine& engine, const ModuleOptions& options);

// Registers the component types only (for tools that read scenes).
void registerRenderTypes();

} // namespace engine
