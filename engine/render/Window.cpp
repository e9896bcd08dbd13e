/*
 * Owns an SDL window and its GL context, and turns SDL events into InputEvents. Window::open
 * starts the SDL subsystems, creates the window and context, loads the GL functions and gives
 * Screen its first size; the destructor undoes this in reverse. After that, pollEvents drains
 * SDL's queue: the helpers at the top translate keys, pad buttons and the stick, and toPixels
 * converts mouse positions. The offscreen flag decides which subsystems are started and later
 * stopped, so it must stay fixed for the window's life.
 */
#include "engine/render/Window.hpp"

#include "engine/core/Log.hpp"
#include "engine/input/InputSystem.hpp"
#include "engine/services/Application.hpp"
#include "engine/platform/Screen.hpp"
#include "engine/render/Gl.hpp"

#include <SDL2/SDL.h>

#include <cmath>
#include <cstring>

namespace engine {

namespace {

// Letters, digits and function keys are mapped by their distance from the first of the range, so
// KeyCode must keep those runs consecutive and in SDL's order. For example, SDLK_c lies 2 after
// SDLK_a and gives KeyCode::A + 2. A key without a counterpart gives None, which pollEvents drops.
KeyCode keyOf(SDL_Keycode sym) {
    if (sym >= SDLK_a && sym <= SDLK_z)
        return KeyCode(int(KeyCode::A) + int(sym - SDLK_a));
    if (sym >= SDLK_0 && sym <= SDLK_9)
        return KeyCode(int(KeyCode::Alpha0) + int(sym - SDLK_0));
    if (sym >= SDLK_F1 && sym <= SDLK_F12)
        return KeyCode(int(KeyCode::F1) + int(sym - SDLK_F1));
    switch (sym) {
    case SDLK_SPACE:
        return KeyCode::Space;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return KeyCode::Return;
    case SDLK_ESCAPE:
        return KeyCode::Escape;
    case SDLK_BACKSPACE:
        return KeyCode::Backspace;
    case SDLK_TAB:
        return KeyCode::Tab;
    case SDLK_DELETE:
        return KeyCode::Delete;
    case SDLK_INSERT:
        return KeyCode::Insert;
    case SDLK_HOME:
        return KeyCode::Home;
    case SDLK_END:
        return KeyCode::End;
    case SDLK_PAGEUP:
        return KeyCode::PageUp;
    case SDLK_PAGEDOWN:
        return KeyCode::PageDown;
    case SDLK_UP:
        return KeyCode::UpArrow;
    case SDLK_DOWN:
        return KeyCode::DownArrow;
    case SDLK_LEFT:
        return KeyCode::LeftArrow;
    case SDLK_RIGHT:
        return KeyCode::RightArrow;
    case SDLK_LSHIFT:
        return KeyCode::LeftShift;
    case SDLK_RSHIFT:
        return KeyCode::RightShift;
    case SDLK_LCTRL:
        return KeyCode::LeftControl;
    case SDLK_RCTRL:
        return KeyCode::RightControl;
    case SDLK_LALT:
        return KeyCode::LeftAlt;
    case SDLK_RALT:
        return KeyCode::RightAlt;
    case SDLK_MINUS:
        return KeyCode::Minus;
    case SDLK_EQUALS:
        return KeyCode::Equals;
    case SDLK_COMMA:
        return KeyCode::Comma;
    case SDLK_PERIOD:
        return KeyCode::Period;
    case SDLK_SLASH:
        return KeyCode::Slash;
    default:
        return KeyCode::None;
    }
}

// The four directions of the D-pad become plain buttons 10 to 13, so they arrive as key events and
// not as stick movement. Buttons not listed give None and are dropped by the caller.
KeyCode padButtonOf(Uint8 button) {
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
        return KeyCode::JoystickButton0;
    case SDL_CONTROLLER_BUTTON_B:
        return KeyCode::JoystickButton1;
    case SDL_CONTROLLER_BUTTON_X:
        return KeyCode::JoystickButton2;
    case SDL_CONTROLLER_BUTTON_Y:
        return KeyCode::JoystickButton3;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
        return KeyCode::JoystickButton4;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
        return KeyCode::JoystickButton5;
    case SDL_CONTROLLER_BUTTON_BACK:
        return KeyCode::JoystickButton6;
    case SDL_CONTROLLER_BUTTON_START:
        return KeyCode::JoystickButton7;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK:
        return KeyCode::JoystickButton8;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
        return KeyCode::JoystickButton9;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        return KeyCode::JoystickButton10;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        return KeyCode::JoystickButton11;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        return KeyCode::JoystickButton12;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        return KeyCode::JoystickButton13;
    default:
        return KeyCode::None;
    }
}

// Stick value with a radial dead zone, rescaled so it still reaches 1.
glm::vec2 stickValue(Sint16 x, Sint16 y) {
    // SDL's stick y grows downwards, so it is negated to make up positive.
    glm::vec2 v(float(x) / 32767.0f, -float(y) / 32767.0f);
    float len = glm::length(v);
    const float dead = 0.19f;
    // Besides cutting drift, this return keeps a centred stick away from the division by len
    // below.
    if (len < dead)
        return glm::vec2(0);
    // Movement starts from 0 at the edge of the dead zone instead of jumping to 0.19: a length of
    // 0.5 becomes (0.5 - 0.19) / 0.81, about 0.38. The cap handles diagonals, whose raw length can
    // exceed 1.
    float scaled = std::min(1.0f, (len - dead) / (1 - dead));
    return v / len * scaled;
}

// SDL gives a null driver name while video is not started, which counts as no real display.
bool videoDriverIsReal() {
    const char* d = SDL_GetCurrentVideoDriver();
    return d && std::strcmp(d, "offscreen") != 0 && std::strcmp(d, "dummy") != 0;
}

} // namespace

// If video is already running, the answer comes from the driver in use. Otherwise video is started
// just for the question and stopped again, leaving SDL as it was found.
bool displayAvailable() {
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return videoDriverIsReal();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    // Must be read before the subsystem is stopped, since the driver name is gone afterwards.
    bool real = videoDriverIsReal();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return real;
}

std::unique_ptr<Window> Window::open(const WindowOptions& options, std::string& error) {
    // SDL reads this hint when video starts, so it has to be set first. With video already running
    // the current driver stays.
    if (options.offscreen && !SDL_WasInit(SDL_INIT_VIDEO))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0"); // the mouse never makes touches
    // SDL counts starts per subsystem, so the same set of flags must be given back when stopping.
    // An offscreen window leaves game controllers out.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | (options.offscreen ? 0 : SDL_INIT_GAMECONTROLLER)) !=
        0) {
        error = std::string("cannot start SDL video: ") + SDL_GetError();
        return nullptr;
    }
    // SDL can start successfully on a driver that shows nothing, for example when the environment
    // selects it; a visible window is refused in that case.
    if (!options.offscreen && !videoDriverIsReal()) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
        error = "no display";
        return nullptr;
    }
    // These attributes must be set before the window is created, because SDL picks the window's
    // pixel format from them.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

    std::unique_ptr<Window> w(new Window());
    // Set before the first return that runs the destructor, which reads it to choose the
    // subsystems to stop.
    w->offscreen_ = options.offscreen;
    // With high DPI allowed, the drawable can have more pixels than the window has coordinates;
    // drawableSize and toPixels account for the difference.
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
    // Function addresses are looked up only once the context is current. A non-empty result names
    // what is missing, and the destructor then cleans up.
    if (std::string missing = gl::load(SDL_GL_GetProcAddress); !missing.empty()) {
        error = "the OpenGL driver lacks " + missing;
        return nullptr;
    }
    // The swap interval belongs to the current context. Offscreen swaps never wait for a refresh.
    SDL_GL_SetSwapInterval(options.vsync && !options.offscreen ? 1 : 0);
    glm::ivec2 size = w->drawableSize();
    Screen::setSize(size.x, size.y);
    return w;
}

// Also runs on a half-opened window, hence the null checks. The context goes before its window,
// and the subsystems go last.
Window::~Window() {
    if (controller_)
        SDL_GameControllerClose(static_cast<SDL_GameController*>(controller_));
    if (context_)
        SDL_GL_DeleteContext(context_);
    if (window_)
        SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | (offscreen_ ? 0 : SDL_INIT_GAMECONTROLLER));
}

// Each side is at least 1, so callers can divide by it even when SDL reports 0.
glm::ivec2 Window::drawableSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return {std::max(1, w), std::max(1, h)};
}

// Scales window coordinates to drawable pixels and flips y. With a 540x960 window and a 1080x1920
// drawable, (100, 200) becomes (200, 1920 - 400) = (200, 1520).
glm::vec2 Window::toPixels(float x, float y) const {
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    glm::ivec2 d = drawableSize();
    float sx = float(d.x) / float(std::max(1, ww)), sy = float(d.y) / float(std::max(1, wh));
    return {x * sx, float(d.y) - y * sy};
}

void Window::resize(glm::ivec2 size) {
    SDL_SetWindowSize(window_, std::max(1, size.x), std::max(1, size.y));
    // The size is read back because the platform may not grant the one asked for.
    glm::ivec2 d = drawableSize();
    if (!offscreen_)
        Screen::setSize(d.x, d.y);
}

void Window::setFullscreen(bool on) {
    if (offscreen_ || on == fullscreen_)
        return;
    // Uses the desktop's own mode, so no display mode switch takes place. The flag changes only on
    // success, so a failed switch can be tried again.
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0)
        fullscreen_ = on;
    else
        Log::warning(std::string("full screen: ") + SDL_GetError());
}

void Window::setScreenSaverAllowed(bool allowed) {
    int want = allowed ? 1 : 0;
    // screenSaver_ starts at -1, which matches neither wish, so the first call reaches SDL and
    // later repeats do not.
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

// With a null input the queue is still drained, and resize, close and F11 still work.
void Window::pollEvents(InputSystem* input) {
    auto push = [input](const InputEvent& e) {
        if (input)
            input->push(e);
    };
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        if (observer)
            observer(&ev);
        // A fresh event each turn, so no field carries over from the previous one.
        InputEvent e;
        switch (ev.type) {
        case SDL_QUIT:
            closeRequested_ = true;
            Application::quit();
            break;
        case SDL_WINDOWEVENT:
            if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                ev.window.event == SDL_WINDOWEVENT_RESIZED) {
                // The size is asked for again because the event carries window coordinates, not
                // drawable pixels.
                glm::ivec2 s = drawableSize();
                Screen::setSize(s.x, s.y);
            } else if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                e.kind = InputEvent::Kind::FocusLost;
                push(e);
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Auto-repeat is dropped, so a held key gives a single KeyDown.
            if (ev.key.repeat)
                break;
            KeyCode k = keyOf(ev.key.keysym.sym);
            // F11 is not swallowed: after the toggle it is pushed like other keys.
            if (ev.type == SDL_KEYDOWN && k == KeyCode::F11)
                setFullscreen(!fullscreen_);
            if (k == KeyCode::None)
                break;
            e.kind = ev.type == SDL_KEYDOWN ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
            e.key = k;
            push(e);
            break;
        }
        case SDL_MOUSEMOTION:
            e.kind = InputEvent::Kind::MouseMove;
            e.position = toPixels(float(ev.motion.x), float(ev.motion.y));
            push(e);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // Right is 1 and middle is 2 here, the reverse of SDL's order; further buttons are
            // dropped.
            int b = ev.button.button == SDL_BUTTON_LEFT     ? 0
                    : ev.button.button == SDL_BUTTON_RIGHT  ? 1
                    : ev.button.button == SDL_BUTTON_MIDDLE ? 2
                                                            : -1;
            if (b < 0)
                break;
            e.kind = ev.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Kind::MouseDown
                                                    : InputEvent::Kind::MouseUp;
            e.button = b;
            e.position = toPixels(float(ev.button.x), float(ev.button.y));
            push(e);
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            glm::ivec2 d = drawableSize();
            e.kind = ev.type == SDL_FINGERDOWN ? InputEvent::Kind::FingerDown
                     : ev.type == SDL_FINGERUP ? InputEvent::Kind::FingerUp
                                               : InputEvent::Kind::FingerMove;
            // SDL's finger ids are 64 bits wide; the mask keeps the low 31 so the int is never
            // negative.
            e.finger = int(ev.tfinger.fingerId & 0x7fffffff);
            // Finger positions run from 0 to 1 from the top-left, so toPixels does not fit. On a
            // 1080x1920 drawable, (0.25, 0.25) becomes (270, 1440).
            e.position = {ev.tfinger.x * float(d.x), (1 - ev.tfinger.y) * float(d.y)};
            push(e);
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            // One pad is held at a time; others are passed over while it is open. SDL also
            // announces pads already plugged in at start, so those are opened here too.
            if (!controller_)
                controller_ = SDL_GameControllerOpen(ev.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            // The removal event carries an instance id, whereas the added event carries a device
            // index, so the open pad's own instance id is compared.
            if (controller_ &&
                SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(
                    static_cast<SDL_GameController*>(controller_))) == ev.cdevice.which) {
                SDL_GameControllerClose(static_cast<SDL_GameController*>(controller_));
                controller_ = nullptr;
                e.kind = InputEvent::Kind::Stick;
                push(e);
            }
            break;
        case SDL_CONTROLLERAXISMOTION:
            if (controller_ && (ev.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX ||
                                ev.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)) {
                auto* c = static_cast<SDL_GameController*>(controller_);
                e.kind = InputEvent::Kind::Stick;
                // The event reports one axis, but the dead zone is radial and needs both, so both
                // are read from the pad.
                e.value = stickValue(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX),
                                     SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
                push(e);
            }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            KeyCode k = padButtonOf(ev.cbutton.button);
            if (k == KeyCode::None)
                break;
            e.kind = ev.type == SDL_CONTROLLERBUTTONDOWN ? InputEvent::Kind::KeyDown
                                                         : InputEvent::Kind::KeyUp;
            e.key = k;
            push(e);
            break;
        }
        default:
            break;
        }
    }
}

} // namespace engine
