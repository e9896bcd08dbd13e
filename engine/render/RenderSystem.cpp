/*
 * Owns the drawing surface (window, event pump, renderer and painter) and decides when a frame is
 * drawn. The surface is opened once through ensureSurface, either at construction for a shown
 * window or on the first renderNow for an offscreen one. A frame lays out the overlays first, then
 * draws the cameras, then lets the painter finish on top. The component lists keep the order of
 * enabling, so scene order is worked out when cameras have to be ranked. A screenshot takes the
 * place of the normal draw in the frame where it falls due, and then the application quits.
 */
#include "engine/render/RenderSystem.hpp"

#include "engine/core/base/ComponentList.hpp"
#include "engine/core/base/Log.hpp"
#include "engine/core/frame/Engine.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Scene.hpp"
#include "engine/platform/EventPump.hpp"
#include "engine/platform/Screen.hpp"
#include "engine/platform/Window.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/GlInternal.hpp"
#include "engine/render/Light.hpp"
#include "engine/render/MeshRenderer.hpp"
#include "engine/render/Painter.hpp"
#include "engine/render/RenderModule.hpp"
#include "engine/render/RenderSettingsInternal.hpp"
#include "engine/render/Screenshot.hpp"
#include "engine/services/Application.hpp"
#include "engine/services/Time.hpp"

#include <algorithm>
#include <unordered_map>

namespace engine {

RenderSystem::RenderSystem(Engine& engine, const RenderOptions& options)
    : engine_(engine), screenshot_(options.screenshot), screenshotAt_(options.screenshotAt) {
    // Without a window nothing is opened here; renderNow opens an offscreen surface when a frame
    // is first needed.
    if (options.window) {
        if (ensureSurface(false))
            windowed_ = true;
        else
            Log::info("No display to open the window on: running headless.");
    }
}

RenderSystem::~RenderSystem() {
    // The painter and renderer hold GL objects of the window's context.
    painter_.reset();
    renderer_.reset();
    // The pump was built on the window, so it goes before the window does.
    events_.reset();
    window_.reset();
}

RenderSystem* RenderSystem::current() {
    Engine* e = Engine::tryCurrent();
    return e ? e->subsystem<RenderSystem>() : nullptr;
}

void RenderSystem::add(Camera& camera) {
    addLast(cameras_, camera);
}
void RenderSystem::remove(Camera& camera) {
    removeFrom(cameras_, camera);
}
void RenderSystem::add(Light& light) {
    addLast(lights_, light);
}
void RenderSystem::remove(Light& light) {
    removeFrom(lights_, light);
}
void RenderSystem::add(MeshRenderer& renderer) {
    addLast(meshRenderers_, renderer);
}
void RenderSystem::remove(MeshRenderer& renderer) {
    removeFrom(meshRenderers_, renderer);
}

namespace {

// Scene order of the objects holding the given cameras (kept objects first). Only
// worked out when more than one camera competes.
std::unordered_map<const GameObject*, std::size_t> sceneOrder(const Engine& engine) {
    std::unordered_map<const GameObject*, std::size_t> order;
    std::size_t i = 0;
    // Numbers the objects 0, 1, 2 and so on along the engine's walk, so a smaller number means
    // earlier in the scene.
    engine.forEachObject([&](GameObject& o) { order[&o] = i++; });
    return order;
}

bool isMainCandidate(const Camera& c) {
    return c.isActiveAndEnabled() && c.gameObject().compareTag("MainCamera");
}

} // namespace

// The first pass counts candidates and remembers one, which settles the usual case without walking
// the scene. With two or more, the lowest scene index wins: if the camera enabled first sits at
// index 5 and the other at 2, the one at 2 is returned.
Camera* RenderSystem::mainCamera() const {
    Camera* first = nullptr;
    int candidates = 0;
    for (Camera* c : cameras_)
        if (isMainCandidate(*c)) {
            if (!first)
                first = c;
            ++candidates;
        }
    // Covers no candidate too, where `first` is still null.
    if (candidates <= 1)
        return first;
    auto order = sceneOrder(engine_);
    Camera* best = nullptr;
    for (Camera* c : cameras_)
        if (isMainCandidate(*c) && (!best || order[&c->gameObject()] < order[&best->gameObject()]))
            best = c;
    return best;
}

std::vector<Camera*> RenderSystem::camerasByDepth() const {
    std::vector<Camera*> out;
    for (Camera* c : cameras_)
        if (c->isActiveAndEnabled())
            out.push_back(c);
    if (out.size() > 1) {
        auto order = sceneOrder(engine_);
        std::stable_sort(out.begin(), out.end(), [&](Camera* a, Camera* b) {
            // Lower depth draws first and scene order breaks ties. Depths 1, 0, 0 at scene indices
            // 4, 7, 2 come out as the third, the second, then the first.
            if (a->depth != b->depth)
                return a->depth < b->depth;
            return order[&a->gameObject()] < order[&b->gameObject()];
        });
    }
    return out;
}

bool RenderSystem::hasWindow() const {
    return windowed_;
}

// Returns a reference, so the empty statistics are a static that outlives the call when there is
// no renderer.
const RenderStats& RenderSystem::stats() const {
    static const RenderStats none;
    return renderer_ ? renderer_->stats() : none;
}

glm::ivec2 RenderSystem::surfaceSize() const {
    return window_ ? window_->drawableSize() : glm::ivec2(Screen::width(), Screen::height());
}

// Builds the surface in the order its parts depend on each other: window, GL functions, renderer,
// painter. `offscreen` matters on the call that opens the surface; later calls get the existing
// one whatever they pass. A failure is remembered, so drawing code can call this every frame
// without retrying.
bool RenderSystem::ensureSurface(bool offscreen) {
    if (window_)
        return true;
    if (surfaceFailed_)
        return false;
    WindowOptions wo;
    // A screen size of zero or less still asks for a surface of at least one pixel.
    wo.width = std::max(1, Screen::width());
    wo.height = std::max(1, Screen::height());
    wo.offscreen = offscreen;
    std::string error;
    auto fonts = Painter::prepareFonts(); // rasterised while the window opens
    window_ = Window::open(wo, error);
    if (window_) {
        // The GL functions must be loaded before the renderer or painter makes a GL call. Dropping
        // the window on failure leads to the shared failure path at the end.
        if (std::string missing = gl::load(Window::glLoader()); !missing.empty()) {
            error = "the OpenGL driver lacks " + missing;
            window_.reset();
        }
    }
    if (window_) {
        glm::ivec2 size = window_->drawableSize();
        // The window may not get the size asked for, and cameras take their pixel rectangles from
        // Screen.
        Screen::setSize(size.x, size.y);
        renderer_ = Renderer::create(error);
        if (renderer_) {
            painter_ = Painter::create(*window_, error, std::move(fonts));
            if (painter_) {
                if (!offscreen)
                    openEvents();
                return true;
            }
        }
        Log::error("Drawing is not available: " + error);
        // Undone in reverse order, so that GL objects go while the window's context still exists.
        painter_.reset();
        renderer_.reset();
        window_.reset();
        surfaceFailed_ = true;
        return false;
    }
    // A shown window that fails is not logged here, because the constructor reports the headless
    // run instead.
    if (offscreen)
        Log::error("Cannot draw offscreen: " + error);
    surfaceFailed_ = true;
    return false;
}

void RenderSystem::openEvents() {
    events_ = std::make_unique<EventPump>(*window_);
    // The observer keeps a bare pointer, so the pump must not deliver events once the painter is
    // gone.
    Painter* p = painter_.get();
    events_->observer = [p](const void* ev) { p->observe(ev); };
    events_->onResize = [](glm::ivec2 size) { Screen::setSize(size.x, size.y); };
    events_->onClose = [] { Application::quit(); };
    events_->onWarning = [](const std::string& text) { Log::warning(text); };
}

void RenderSystem::beginFrame() {
    if (!windowed_ || !window_)
        return;
    // Passed on every frame, so a change of the sleep timeout during play takes effect at the next
    // frame.
    window_->setScreenSaverAllowed(Screen::sleepTimeout() != Screen::NeverSleep);
}

// Ids count up and are not reused after a removal. The stable sort keeps overlays of equal order
// in the order they were added: orders 0, 10, 0 paint as first, third, second.
int RenderSystem::addOverlay(int order, Overlay overlay) {
    int id = nextOverlay_++;
    overlays_.push_back({id, order, std::move(overlay)});
    std::stable_sort(overlays_.begin(), overlays_.end(),
                     [](const Entry& a, const Entry& b) { return a.order < b.order; });
    return id;
}

void RenderSystem::removeOverlay(int id) {
    overlays_.erase(std::remove_if(overlays_.begin(), overlays_.end(),
                                   [id](const Entry& e) { return e.id == id; }),
                    overlays_.end());
}

bool RenderSystem::renderNow() {
    if (!ensureSurface(!windowed_))
        return false;
    if (!windowed_) {
        // An offscreen surface follows the size the game gives the screen.
        glm::ivec2 want(std::max(1, Screen::width()), std::max(1, Screen::height()));
        // Resizes just when the size differs, not for every frame drawn.
        if (window_->drawableSize() != want)
            window_->resize(want);
    }
    glm::ivec2 size = window_->drawableSize();
    // The overlays are laid out before the 3D picture is drawn and drawn over it after:
    // pictures they name for the first time are made on worker threads meanwhile. What
    // they put on the painter's back layer goes under the 3D shapes instead.
    painter_->beginFrame(size);
    // Goes by index and reads the size anew each time, since an overlay that adds another may
    // reallocate the vector and would invalidate iterators.
    for (std::size_t i = 0; i < overlays_.size(); ++i) {
        Overlay o = overlays_[i].overlay; // an overlay may add or remove overlays
        try {
            o(*painter_);
        } catch (const std::exception& e) {
            Log::error(std::string("An overlay failed to draw: ") + e.what());
        }
        // Sits after the try block, so an overlay that throws cannot leave its transform or layer
        // to the next one.
        painter_->resetTransform();
        painter_->setLayer(Painter::Layer::Front);
    }
    std::vector<Camera*> cameras = camerasByDepth();
    RenderScene scene{cameras, lights_, meshRenderers_, settings_};
    // Set only when there is something to draw, because a backdrop makes the renderer paint the
    // sky before the shapes instead of after them.
    if (painter_->hasBack())
        scene.backdrop = [this] { painter_->drawBack(); };
    renderer_->renderFrame(size, scene);
    painter_->endFrame();
    return true;
}

std::vector<std::uint8_t> RenderSystem::readPixels() const {
    if (!window_)
        return {};
    return readFramebuffer(window_->drawableSize());
}

void RenderSystem::takeScreenshot() {
    // Set before drawing, so a failed attempt is not repeated in the next frame.
    screenshotDone_ = true;
    if (!renderNow()) {
        Log::error("No screenshot written: drawing is not available.");
        Application::quit();
        return;
    }
    glm::ivec2 size = window_->drawableSize();
    // The pixels are read before draw swaps the buffers, as the back buffer's contents are
    // undefined after a swap.
    if (auto err = writePng(screenshot_, size.x, size.y, readFramebuffer(size)); !err.empty())
        Log::error("Screenshot: " + err);
    else {
        screenshotWritten_ = true;
        Log::info("Screenshot written to " + screenshot_.string());
    }
    Application::quit();
}

void RenderSystem::draw() {
    // The small tolerance absorbs floating-point error: a screenshot due at 2.0 is taken when the
    // clock reads 1.9999999.
    bool due = !screenshot_.empty() && !screenshotDone_ && Time::time() >= screenshotAt_ - 1e-6;
    if (due) {
        takeScreenshot();
        if (windowed_)
            window_->swap();
        return;
    }
    if (!windowed_)
        return;
    if (renderNow())
        window_->swap();
}

void RenderSystem::sceneLoaded(Scene& scene) {
    const auto& settings = scene.settings();
    auto it = settings.find("render");
    if (it == settings.end()) {
        // Resets everything, so the previous scene's look does not carry over.
        settings_ = RenderSettingsData();
        return;
    }
    // A key that cannot be read is logged and does not stop the scene from loading.
    if (auto err = readRenderSettings(*it, settings_); !err.empty())
        Log::error("Scene '" + scene.name() + "': settings/render: " + err);
}

} // namespace engine
