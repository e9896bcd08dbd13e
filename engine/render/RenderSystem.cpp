#include "engine/render/RenderSystem.hpp"

#include "engine/core/Engine.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Scene.hpp"
#include "engine/input/InputSystem.hpp"
#include "engine/modules/Modules.hpp"
#include "engine/services/Application.hpp"
#include "engine/platform/Screen.hpp"
#include "engine/render/Gl.hpp"
#include "engine/render/Painter.hpp"
#include "engine/render/RenderSettings.hpp"
#include "engine/render/Screenshot.hpp"
#include "engine/render/Window.hpp"
#include "engine/services/Time.hpp"

#include <algorithm>

namespace engine {

RenderSystem::RenderSystem(Engine& engine, const ModuleOptions& options)
    : engine_(engine), screenshot_(options.screenshot), screenshotAt_(options.screenshotAt) {
    RenderSettings::reset();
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
    window_.reset();
}

RenderSystem* RenderSystem::current() {
    Engine* e = Engine::tryCurrent();
    return e ? e->subsystem<RenderSystem>() : nullptr;
}

bool RenderSystem::hasWindow() const {
    return windowed_;
}

const RenderStats& RenderSystem::stats() const {
    static const RenderStats none;
    return renderer_ ? renderer_->stats() : none;
}

glm::ivec2 RenderSystem::surfaceSize() const {
    return window_ ? window_->drawableSize() : glm::ivec2(Screen::width(), Screen::height());
}

bool RenderSystem::ensureSurface(bool offscreen) {
    if (window_)
        return true;
    if (surfaceFailed_)
        return false;
    WindowOptions wo;
    wo.width = std::max(1, Screen::width());
    wo.height = std::max(1, Screen::height());
    wo.offscreen = offscreen;
    std::string error;
    window_ = Window::open(wo, error);
    if (window_) {
        renderer_ = Renderer::create(error);
        if (renderer_) {
            painter_ = Painter::create(*window_, error);
            if (painter_) {
                Painter* p = painter_.get();
                window_->observer = [p](const void* ev) { p->observe(ev); };
                return true;
            }
        }
        Log::error("Drawing is not available: " + error);
        painter_.reset();
        renderer_.reset();
        window_.reset();
        surfaceFailed_ = true;
        return false;
    }
    if (offscreen)
        Log::error("Cannot draw offscreen: " + error);
    surfaceFailed_ = true;
    return false;
}

void RenderSystem::beginFrame() {
    if (!windowed_ || !window_)
        return;
    window_->pollEvents(InputSystem::current());
    window_->setScreenSaverAllowed(Screen::sleepTimeout() != Screen::NeverSleep);
}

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
        if (window_->drawableSize() != want)
            window_->resize(want);
    }
    glm::ivec2 size = window_->drawableSize();
    renderer_->renderFrame(size);
    painter_->beginFrame(size);
    for (std::size_t i = 0; i < overlays_.size(); ++i) {
        Overlay o = overlays_[i].overlay; // an overlay may add or remove overlays
        try {
            o(*painter_);
        } catch (const std::exception& e) {
            Log::error(std::string("An overlay failed to draw: ") + e.what());
        }
        painter_->resetTransform();
    }
    painter_->endFrame();
    return true;
}

std::vector<std::uint8_t> RenderSystem::readPixels() const {
    if (!window_)
        return {};
    return readFramebuffer(window_->drawableSize());
}

void RenderSystem::takeScreenshot() {
    screenshotDone_ = true;
    if (!renderNow()) {
        Log::error("No screenshot written: drawing is not available.");
        Application::quit();
        return;
    }
    glm::ivec2 size = window_->drawableSize();
    if (auto err = writePng(screenshot_, size.x, size.y, readFramebuffer(size)); !err.empty())
        Log::error("Screenshot: " + err);
    else
        Log::info("Screenshot written to " + screenshot_.string());
    Application::quit();
}

void RenderSystem::draw() {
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
        RenderSettings::reset();
        return;
    }
    if (auto err = RenderSettings::apply(*it); !err.empty())
        Log::error("Scene '" + scene.name() + "': settings/render: " + err);
}

} // namespace engine
