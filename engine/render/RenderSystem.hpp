// RenderSystem: the drawing module's subsystem. It opens the platform window and its event
// pump (which input reads); in the window it draws every frame in step 10: the cameras,
// then the overlays (the interface and anything else painted over the picture) in their
// order; what overlays paint on the back layer is drawn after the first camera's clear,
// under the shapes. Headless runs draw nothing, except the one frame a screenshot asks for, which
// is drawn offscreen. It keeps this engine's enabled cameras, lights and mesh renderers (they
// register on enable and leave on disable) and the scene's render settings.
#pragma once

#include "engine/core/frame/Subsystem.hpp"
#include "engine/render/RenderSettings.hpp"
#include "engine/render/Renderer.hpp"

#include <glm/glm.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Camera;
class Engine;
class EventPump;
class Light;
class MeshRenderer;
class Painter;
class Window;
struct RenderOptions;

class RenderSystem final : public Subsystem {
public:
    RenderSystem(Engine& engine, const RenderOptions& options);
    ~RenderSystem() override;

    [[nodiscard]] int order() const override { return -20; }
    void beginFrame() override;
    void draw() override;
    void sceneLoaded(Scene& scene) override;

    // Whether the screenshot asked for was due and tried, and whether its file was written.
    [[nodiscard]] bool screenshotTried() const { return screenshotDone_; }
    [[nodiscard]] bool screenshotWritten() const { return screenshotWritten_; }

    // The running engine's render system, or nullptr.
    [[nodiscard]] static RenderSystem* current();

    // Something painted over the 3D picture each drawn frame, in ascending `order`
    // (the interface is 0, full-screen overlays above it). Returns an id for removal.
    using Overlay = std::function<void(Painter&)>;
    int addOverlay(int order, Overlay overlay);
    void removeOverlay(int id);

    // Components register while enabled on an active object; each list keeps the order
    // of enabling. Adding an already listed component moves it to the end.
    void add(Camera& camera);
    void remove(Camera& camera);
    void add(Light& light);
    void remove(Light& light);
    void add(MeshRenderer& renderer);
    void remove(MeshRenderer& renderer);
    [[nodiscard]] const std::vector<Camera*>& cameras() const { return cameras_; }
    [[nodiscard]] const std::vector<Light*>& lights() const { return lights_; }
    [[nodiscard]] const std::vector<MeshRenderer*>& meshRenderers() const { return meshRenderers_; }
    // The first enabled camera tagged "MainCamera" in scene order (kept objects first).
    [[nodiscard]] Camera* mainCamera() const;
    // The enabled cameras in ascending depth, ties in scene order.
    [[nodiscard]] std::vector<Camera*> camerasByDepth() const;

    // The loaded scene's look (defaults when its file sets none).
    [[nodiscard]] const RenderSettingsData& settings() const { return settings_; }

    // Whether frames are shown in a window.
    [[nodiscard]] bool hasWindow() const;
    [[nodiscard]] Window* window() const { return window_.get(); }
    // The shown window's events; nullptr without one.
    [[nodiscard]] EventPump* events() const { return events_.get(); }
    [[nodiscard]] const RenderStats& stats() const;
    // Draws a frame now into the window or the offscreen surface (opened on demand).
    // Returns false when no GL surface can be had.
    bool renderNow();
    // Reads the last drawn frame (rows from the top).
    [[nodiscard]] std::vector<std::uint8_t> readPixels() const;
    [[nodiscard]] glm::ivec2 surfaceSize() const;

private:
    bool ensureSurface(bool offscreen);
    void openEvents();
    void takeScreenshot();

    Engine& engine_;
    std::unique_ptr<Window> window_;
    std::unique_ptr<EventPump> events_; // before window_ goes
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<Painter> painter_;
    bool windowed_ = false;      // a real, shown window
    bool surfaceFailed_ = false; // do not try again
    std::filesystem::path screenshot_;
    double screenshotAt_ = 0;
    bool screenshotDone_ = false;
    bool screenshotWritten_ = false;
    struct Entry {
        int id;
        int order;
        Overlay overlay;
    };
    std::vector<Entry> overlays_;
    int nextOverlay_ = 1;
    std::vector<Camera*> cameras_;
    std::vector<Light*> lights_;
    std::vector<MeshRenderer*> meshRenderers_;
    RenderSettingsData settings_;
};

} // namespace engine
