// Renderer: draws the 3D scene with OpenGL 3.3 — the given cameras in order, each with
// its sky or clear colour (the first with the scene's 2D backdrop over it), the MeshRenderers lit
// by the directional lights and the ambient light, and the shadow map of the first light with
// shadows. Needs a current GL context (the window's).
#pragma once

#include <glm/glm.hpp>

#include <functional>
#include <memory>
#include <span>
#include <string>

namespace engine {

class Camera;
class Light;
class MeshRenderer;
struct RenderSettingsData;

struct RenderStats {
    int cameras = 0;
    int drawCalls = 0;
    int objects = 0; // mesh renderers drawn (summed over cameras)
};

// What one frame draws; the lists are read during renderFrame only.
struct RenderScene {
    std::span<Camera* const> cameras; // in drawing order
    std::span<Light* const> lights;   // in the order enabled
    std::span<MeshRenderer* const> meshRenderers;
    const RenderSettingsData& settings;
    // 2D drawn behind the shapes: after the first camera's clear and sky (or the black
    // clear when there is no camera), before anything of the scene.
    std::function<void()> backdrop = {};
};

class Renderer {
public:
    // Builds shaders and buffers; nullptr and `error` set when the driver refuses them.
    static std::unique_ptr<Renderer> create(std::string& error);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Draws the scene's cameras into the default framebuffer of `size` pixels; with no
    // camera the frame is cleared to black.
    void renderFrame(glm::ivec2 size, const RenderScene& scene);
    [[nodiscard]] const RenderStats& stats() const { return stats_; }

private:
    Renderer() = default;
    struct Gpu;
    struct View;
    struct Lighting;
    void collect(std::span<MeshRenderer* const> renderers);
    void drawCamera(const Camera& camera, const RenderScene& scene, bool first);
    static Lighting pickLights(std::span<Light* const> enabled);
    static void fitShadowBox(const View& view, float shadowDistance, Lighting& lighting);
    void shadowPass(const View& view, Lighting& lighting, const RenderSettingsData& settings);
    void clearView(const View& view);
    void useLitProgram(const View& view, const Lighting& lighting,
                       const RenderSettingsData& settings);
    void opaquePass(const View& view, const Lighting& lighting, const RenderSettingsData& settings);
    void skyPass(const View& view, const RenderSettingsData& settings);
    void transparentPass(const View& view);
    std::unique_ptr<Gpu> gpu_;
    RenderStats stats_;
};

} // namespace engine
