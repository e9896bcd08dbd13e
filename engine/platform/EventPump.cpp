/*
 * Drains SDL's event queue into a list of InputEvent, turning keys, mouse buttons, touches and one
 * game controller's left stick and buttons into the engine's own codes. Each event goes to
 * observer, then to capture, which can swallow it, and only then to the switch that translates it.
 * Closing, size changes and warnings leave through callbacks instead of the list. The last
 * reported size is kept between polls, so several events for one resize announce it once.
 */
#include "engine/platform/EventPump.hpp"

#include "engine/platform/Window.hpp"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Letters, digits and F1 to F12 are mapped by offset, so KeyCode must keep each of these runs
// consecutive and in SDL's order: SDLK_c is 2 past SDLK_a and gives A + 2. The symbol follows the
// keyboard layout, not the key's place on the board. Keys without a mapping give None, which poll
// drops.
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
    // Both Enter keys share one code, so letting go of either sends a KeyUp for Return.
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

// SDL has already mapped the pad to its standard layout, so these numbers don't depend on the
// pad's own button order.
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
    // SDL's stick Y grows downwards; negating it makes up positive.
    glm::vec2 v(float(x) / 32767.0f, -float(y) / 32767.0f);
    float len = glm::length(v);
    const float dead = 0.19f;
    // Also keeps a centred stick, of length 0, from reaching the division below.
    if (len < dead)
        return glm::vec2(0);
    // Length 0.595 gives (0.595 - 0.19) / 0.81 = 0.5, so the value grows from 0 at the edge of the
    // dead zone without a jump. The cap holds diagonals, which can be longer than 1, to the unit
    // circle.
    float scaled = std::min(1.0f, (len - dead) / (1 - dead));
    return v / len * scaled;
}

} // namespace

// Starting from the current size means the first poll calls onResize only if the size has changed
// since construction.
EventPump::EventPump(Window& window) : window_(window), reported_(window.drawableSize()) {}

void EventPump::reportSize() {
    const glm::ivec2 size = window_.drawableSize();
    if (size == reported_)
        return;
    // Stored before the callback, so a reportSize reached from within onResize finds nothing new.
    reported_ = size;
    if (onResize)
        onResize(size);
}

// The pump owns the open controller, so it should be destroyed before SDL is shut down.
EventPump::~EventPump() {
    if (controller_)
        SDL_GameControllerClose(static_cast<SDL_GameController*>(controller_));
}

// Appends to `out` without clearing it; emptying it between polls is up to the caller.
void EventPump::poll(std::vector<InputEvent>& out) {
    auto push = [&out](const InputEvent& e) { out.push_back(e); };
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        if (observer)
            observer(&ev);
        // A captured event is dropped whole, quit and controller changes included. A captured
        // resize is still noticed by the reportSize after the loop.
        if (capture && capture(&ev))
            continue;
        InputEvent e;
        switch (ev.type) {
        case SDL_QUIT:
            if (onClose)
                onClose();
            break;
        case SDL_WINDOWEVENT:
            // SDL can send both events for one resize; reportSize ignores the second.
            if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                ev.window.event == SDL_WINDOWEVENT_RESIZED) {
                reportSize();
            } else if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                e.kind = InputEvent::Kind::FocusLost;
                push(e);
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Auto-repeat is dropped before the F11 test, so holding F11 toggles full screen once
            // and a held key gives a single KeyDown.
            if (ev.key.repeat)
                break;
            KeyCode k = keyOf(ev.key.keysym.sym);
            // The toggle doesn't consume the key: F11 is still pushed as an ordinary KeyDown.
            if (ev.type == SDL_KEYDOWN && k == KeyCode::F11)
                if (std::string err = window_.setFullscreen(!window_.fullscreen());
                    !err.empty() && onWarning)
                    onWarning("full screen: " + err);
            if (k == KeyCode::None)
                break;
            e.kind = ev.type == SDL_KEYDOWN ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
            e.key = k;
            push(e);
            break;
        }
        case SDL_MOUSEMOTION:
            e.kind = InputEvent::Kind::MouseMove;
            e.position = window_.toPixels(float(ev.motion.x), float(ev.motion.y));
            push(e);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // Right is 1 and middle is 2 here, unlike SDL's own order, where middle comes before
            // right.
            int b = ev.button.button == SDL_BUTTON_LEFT     ? 0
                    : ev.button.button == SDL_BUTTON_RIGHT  ? 1
                    : ev.button.button == SDL_BUTTON_MIDDLE ? 2
                                                            : -1;
            if (b < 0)
                break;
            e.kind = ev.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Kind::MouseDown
                                                    : InputEvent::Kind::MouseUp;
            e.button = b;
            e.position = window_.toPixels(float(ev.button.x), float(ev.button.y));
            push(e);
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            glm::ivec2 d = window_.drawableSize();
            e.kind = ev.type == SDL_FINGERDOWN ? InputEvent::Kind::FingerDown
                     : ev.type == SDL_FINGERUP ? InputEvent::Kind::FingerUp
                                               : InputEvent::Kind::FingerMove;
            // SDL's finger id is 64 bits wide; keeping the low 31 makes an int that is never
            // negative.
            e.finger = int(ev.tfinger.fingerId & 0x7fffffff);
            // Touches come as fractions of the window from its top left. Y is flipped to count up
            // from the bottom: 0.25 on a drawable 1080 high gives 810.
            e.position = {ev.tfinger.x * float(d.x), (1 - ev.tfinger.y) * float(d.y)};
            push(e);
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            // Only one controller is held at a time; others added meanwhile are ignored. Here
            // `which` is a device index, but on removal it is an instance id, hence the lookup
            // there.
            if (!controller_)
                controller_ = SDL_GameControllerOpen(ev.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (controller_ &&
                SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(
                    static_cast<SDL_GameController*>(controller_))) == ev.cdevice.which) {
                SDL_GameControllerClose(static_cast<SDL_GameController*>(controller_));
                controller_ = nullptr;
                // The closed pad will send no more axis events, so a last Stick event goes out
                // with its value left at InputEvent's default.
                e.kind = InputEvent::Kind::Stick;
                push(e);
            }
            break;
        case SDL_CONTROLLERAXISMOTION:
            if (controller_ && (ev.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX ||
                                ev.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)) {
                auto* c = static_cast<SDL_GameController*>(controller_);
                e.kind = InputEvent::Kind::Stick;
                // The event carries one axis, but the radial dead zone needs both, so the pair is
                // read from the controller.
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
            // Pad buttons travel as key events, told apart from the keyboard only by their
            // KeyCode.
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
    // A change of full screen may resize the drawable with no event for it (no window
    // manager to send one, or one that comes before the change is done).
    reportSize();
}

} // namespace engine
