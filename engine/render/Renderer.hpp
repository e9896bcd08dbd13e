// Renderer: draws the 3D scene with OpenGL 3.3 — the enabled cameras in depth order,
// each with its sky or clear colour, the MeshRenderers lit by the directional lights and
// the ambient light, and the shadow map of the first light with shadows. Needs a current
// GL context (the window's).
#pragma once

#include <glm/glm.hpp>

#include <memory>
#include <string>

namespace engine {

class Camera;

struct RenderStats {
    int cameras = 0;
    int drawCalls = 0;
    int objects = 0; // mesh renderers drawn (summed over cameras)
};

class Renderer {
public:
    // Builds shaders and buffers; nullptr and `error` set when the driver refuses them.
    static std::unique_ptr<Renderer> create(std::string& error);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Draws every enabled camera into the default framebuffer of `size` pixels; with no
    // camera the frame is cleared to black.
    void renderFrame(glm::ivec2 size);
    [[nodiscard]] const RenderStats& stats() const { return stats_; }

private:
    Renderer() = default;
    struct Gpu;
    void drawCamera(const Camera& camera);
    std::unique_ptr<Gpu> gpu_;
    RenderStats stats_;
};

} // namespace engine
