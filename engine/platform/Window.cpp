#include "engine/platform/Window.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <future>
#include <string>
#include <system_error>

namespace engine {

namespace {

bool videoDriverIsReal() {
    const char* d = SDL_GetCurrentVideoDriver();
    return d && std::strcmp(d, "offscreen") != 0 && std::strcmp(d, "dummy") != 0;
}

// The video subsystem a successful display probe left running for the window to take
// over: connecting to the display again would cost the start as much once more.
bool probeHoldsVideo = false;

// Mesa's OpenGL driver, loaded on a worker thread while the probe connects to the display:
// mapping and relocating it (and the LLVM it brings) is the largest part of opening the
// window's context, and the window finds it loaded. Mesa's gallium drivers are one library
// under several names, so its software driver's name stands for all of them; where the
// libraries are not there, nothing is loaded and the window loads what it needs as before.
void loadGlDriver() {
    void* vendor = ::dlopen("libGLX_mesa.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!vendor)
        return;
    char origin[4096] = {};
    if (::dlinfo(vendor, RTLD_DI_ORIGIN, origin) == 0 && origin[0])
        ::dlopen((std::string(origin) + "/dri/swrast_dri.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    // Both stay loaded: the window's context uses them.
}

std::future<void>& driverLoad() {
    static std::future<void> load;
    return load;
}

// Whether a window manager would act on SDL's full-screen request. On X11 one that does
// announces itself on the root window (_NET_SUPPORTING_WM_CHECK, with the full-screen
// state); SDL has Xlib loaded already, so its functions are looked up there rather than
// linked a second time. Elsewhere the platform is trusted.
bool hasWindowManager(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return true;
    void* xlib = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!xlib)
        return true;
    using InternAtom = Atom (*)(Display*, const char*, Bool);
    using DefaultRoot = ::Window (*)(Display*);
    using GetProperty = int (*)(Display*, ::Window, Atom, long, long, Bool, Atom, Atom*, int*,
                                unsigned long*, unsigned long*, unsigned char**);
    using Free = int (*)(void*);
    auto intern = reinterpret_cast<InternAtom>(::dlsym(xlib, "XInternAtom"));
    auto root = reinterpret_cast<DefaultRoot>(::dlsym(xlib, "XDefaultRootWindow"));
    auto property = reinterpret_cast<GetProperty>(::dlsym(xlib, "XGetWindowProperty"));
    auto release = reinterpret_cast<Free>(::dlsym(xlib, "XFree"));
    bool found = true;
    if (intern && root && property && release) {
        Display* display = info.info.x11.display;
        const Atom check = intern(display, "_NET_SUPPORTING_WM_CHECK", True);
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        found = check != None &&
                property(display, root(display), check, 0, 1, False, XA_WINDOW, &type, &format,
                         &count, &after, &data) == Success &&
                type == XA_WINDOW && count == 1;
        if (data)
            release(data);
    }
    ::dlclose(xlib);
    return found;
}

} // namespace

bool displayAvailable() {
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return videoDriverIsReal();
    if (!driverLoad().valid() && (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"))) {
        try {
            driverLoad() = std::async(std::launch::async, loadGlDriver);
        } catch (const std::system_error&) {
            // No thread to spare: the window loads the driver itself.
        }
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    bool real = videoDriverIsReal();
    if (real)
        probeHoldsVideo = true;
    else
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return real;
}

std::unique_ptr<Window> Window::open(const WindowOptions& options, std::string& error) {
    if (options.offscreen && !SDL_WasInit(SDL_INIT_VIDEO))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0"); // the mouse never makes touches
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | (options.offscreen ? 0 : SDL_INIT_GAMECONTROLLER)) !=
        0) {
        error = std::string("cannot start SDL video: ") + SDL_GetError();
        return nullptr;
    }
    if (probeHoldsVideo) {
        // The window's own reference replaces the probe's.
        probeHoldsVideo = false;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    if (!options.offscreen && !videoDriverIsReal()) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
        error = "no display";
        return nullptr;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

    if (driverLoad().valid())
        driverLoad().get(); // the driver the probe began loading
    std::unique_ptr<Window> w(new Window());
    w->offscreen_ = options.offscreen;
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= options.offscreen ? SDL_WINDOW_HIDDEN : SDL_WINDOW_RESIZABLE;
    w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                  SDL_WINDOWPOS_CENTERED, options.width, options.height, flags);
    if (!w->window_) {
        error = std::string("cannot open the window: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | (options.offscreen ? 0 : SDL_INIT_GAMECONTROLLER));
        return nullptr;
    }
    w->context_ = SDL_GL_CreateContext(w->window_);
    if (!w->context_) {
        error = std::string("cannot create an OpenGL 3.3 core context: ") + SDL_GetError();
        return nullptr; // the destructor closes the window
    }
    SDL_GL_MakeCurrent(w->window_, w->context_);
    w->setVsync(options.vsync && !options.offscreen);
    return w;
}

Window::~Window() {
    if (context_)
        SDL_GL_DeleteContext(context_);
    if (window_)
        SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | (offscreen_ ? 0 : SDL_INIT_GAMECONTROLLER));
}

glm::ivec2 Window::drawableSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return {std::max(1, w), std::max(1, h)};
}

glm::vec2 Window::toPixels(float x, float y) const {
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    glm::ivec2 d = drawableSize();
    float sx = float(d.x) / float(std::max(1, ww)), sy = float(d.y) / float(std::max(1, wh));
    return {x * sx, float(d.y) - y * sy};
}

void Window::resize(glm::ivec2 size) {
    SDL_SetWindowSize(window_, std::max(1, size.x), std::max(1, size.y));
}

std::string Window::setFullscreen(bool on) {
    if (offscreen_ || on == fullscreen_)
        return {};
    if (on) {
        WindowedSize::Placement p;
        SDL_GetWindowSize(window_, &p.size.x, &p.size.y);
        SDL_GetWindowPosition(window_, &p.position.x, &p.position.y);
        windowed_.enter(p);
        if (!hasWindowManager(window_)) {
            // Nobody would act on the request, while SDL reported the display's size as the
            // window's: cover the display with the window itself.
            SDL_Rect display;
            if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &display) !=
                0) {
                windowed_.cancel();
                return SDL_GetError();
            }
            SDL_SetWindowPosition(window_, display.x, display.y);
            SDL_SetWindowSize(window_, display.w, display.h);
            fullscreen_ = coversDisplay_ = true;
            return {};
        }
    }
    if (!coversDisplay_ &&
        SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        if (on)
            windowed_.cancel();
        return SDL_GetError();
    }
    fullscreen_ = on;
    coversDisplay_ = false;
    // SDL keeps the windowed size from the window's configure events, and the full
    // screen's own can arrive among them: give the window back its place.
    if (!on)
        if (auto p = windowed_.leave()) {
            SDL_SetWindowSize(window_, p->size.x, p->size.y);
            SDL_SetWindowPosition(window_, p->position.x, p->position.y);
        }
    return {};
}

bool Window::setVsync(bool on) {
    vsync_ = SDL_GL_SetSwapInterval(on ? 1 : 0) == 0 && on;
    return vsync_ == on;
}

double Window::refreshRate() const {
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window_);
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0)
        return 0;
    return mode.refresh_rate > 0 ? double(mode.refresh_rate) : 0;
}

void Window::setScreenSaverAllowed(bool allowed) {
    int want = allowed ? 1 : 0;
    if (want == screenSaver_)
        return;
    screenSaver_ = want;
    if (allowed)
        SDL_EnableScreenSaver();
    else
        SDL_DisableScreenSaver();
}

void Window::swap() {
    SDL_GL_SwapWindow(window_);
}

Window::GlLoader Window::glLoader() {
    return SDL_GL_GetProcAddress;
}

} // namespace engine
