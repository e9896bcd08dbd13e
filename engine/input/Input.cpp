/*
 * Answers game code's input questions from the state held by the current InputSystem, and hands
 * simulated input to it as queued events. Button, key and touch queries pass through one gate that
 * yields no state when there is no system or input is blocked, so they then give false, zero or a
 * default value. Pointer position and axes reach the system directly, because blocking treats them
 * differently. No state is kept here: the blocked flag, the virtual axes and the queue belong to
 * the InputSystem.
 */
#include "engine/input/Input.hpp"

#include "engine/input/InputSystem.hpp"

namespace engine {

namespace {

// The state game code may read: none while blocked or without an input module.
const InputState* readable() {
    InputSystem* in = InputSystem::current();
    if (!in || in->blocked)
        return nullptr;
    return &in->state();
}

// Without an input system the event is dropped silently, so the simulate calls need no check of
// their own.
void queue(const InputEvent& e) {
    if (InputSystem* in = InputSystem::current())
        in->push(e);
}

// Unused key slots hold KeyCode::None, which namedButton skips.
struct NamedButton {
    std::string_view name;
    KeyCode keys[3];
};
// Names may share keys: Escape answers to both "Cancel" and "Pause", JoystickButton7 to both
// "Submit" and "Pause".
constexpr NamedButton namedButtons[] = {
    {"Jump", {KeyCode::Space, KeyCode::JoystickButton0, KeyCode::None}},
    {"Run", {KeyCode::LeftShift, KeyCode::RightShift, KeyCode::JoystickButton1}},
    {"Submit", {KeyCode::Return, KeyCode::JoystickButton7, KeyCode::None}},
    {"Cancel", {KeyCode::Escape, KeyCode::JoystickButton6, KeyCode::None}},
    {"Pause", {KeyCode::Escape, KeyCode::JoystickButton7, KeyCode::None}},
};

// Matches the name before looking at the state, so an unknown name is reported even while input is
// blocked. `test` is asked key by key and one match is enough: with Space held while
// JoystickButton0 is released, "Jump" reads as held and as released in the same frame.
template <class Test> bool namedButton(std::string_view name, Test test) {
    for (const auto& b : namedButtons)
        if (b.name == name) {
            const InputState* s = readable();
            if (!s)
                return false;
            for (KeyCode k : b.keys)
                if (k != KeyCode::None && test(*s, k))
                    return true;
            return false;
        }
    if (InputSystem* in = InputSystem::current())
        in->reportUnknown("button", name);
    return false;
}

} // namespace

int Input::touchCount() {
    const InputState* s = readable();
    return s ? int(s->touches().size()) : 0;
}

Touch Input::getTouch(int i) {
    const InputState* s = readable();
    if (!s || i < 0 || i >= int(s->touches().size()))
        return {};
    return s->touches()[std::size_t(i)];
}

glm::vec2 Input::mousePosition() {
    // The pointer's position stays readable while blocked: it is where it is.
    InputSystem* in = InputSystem::current();
    return in ? in->state().mousePosition() : glm::vec2(0);
}

bool Input::getMouseButtonDown(int b) {
    const InputState* s = readable();
    return s && s->mouseButtonDown(b);
}
bool Input::getMouseButton(int b) {
    const InputState* s = readable();
    return s && s->mouseButton(b);
}
bool Input::getMouseButtonUp(int b) {
    const InputState* s = readable();
    return s && s->mouseButtonUp(b);
}

bool Input::getKey(KeyCode k) {
    const InputState* s = readable();
    return s && s->key(k);
}
bool Input::getKeyDown(KeyCode k) {
    const InputState* s = readable();
    return s && s->keyDown(k);
}
bool Input::getKeyUp(KeyCode k) {
    const InputState* s = readable();
    return s && s->keyUp(k);
}
bool Input::anyKey() {
    const InputState* s = readable();
    return s && s->anyKey();
}
bool Input::anyKeyDown() {
    const InputState* s = readable();
    return s && s->anyKeyDown();
}

// Asks for the axis even while blocked, so an unknown name is still reported; only afterwards is
// the value replaced by zero.
float Input::getAxis(std::string_view name) {
    InputSystem* in = InputSystem::current();
    if (!in)
        return 0;
    bool known = true;
    float v = in->state().axis(name, &known);
    if (!known) {
        in->reportUnknown("axis", name);
        return 0;
    }
    return in->blocked ? 0.0f : v;
}

bool Input::getButton(std::string_view name) {
    return namedButton(name, [](const InputState& s, KeyCode k) { return s.key(k); });
}
bool Input::getButtonDown(std::string_view name) {
    return namedButton(name, [](const InputState& s, KeyCode k) { return s.keyDown(k); });
}
bool Input::getButtonUp(std::string_view name) {
    return namedButton(name, [](const InputState& s, KeyCode k) { return s.keyUp(k); });
}

// Not gated by the block: a value set meanwhile is passed on, and getAxis gives 0 until the block
// is lifted.
void Input::setVirtualAxis(std::string_view name, float value) {
    if (InputSystem* in = InputSystem::current())
        in->state().setVirtualAxis(name, value);
}

// Changes only the flag; nothing here clears held keys or queued events.
void Input::setBlocked(bool blocked) {
    if (InputSystem* in = InputSystem::current())
        in->blocked = blocked;
}
bool Input::blocked() {
    InputSystem* in = InputSystem::current();
    return in && in->blocked;
}

// Each simulated event is queued like a device's, for the next step 1.
using Kind = InputEvent::Kind;
// Queues the press alone; the release has to come from a simulateKeyUp call.
void Input::simulateKeyDown(KeyCode key) {
    queue({.kind = Kind::KeyDown, .key = key});
}
void Input::simulateKeyUp(KeyCode key) {
    queue({.kind = Kind::KeyUp, .key = key});
}
void Input::simulateMouseMove(glm::vec2 position) {
    queue({.kind = Kind::MouseMove, .position = position});
}
// Queues no move first, unlike a mouse press made by an input script.
void Input::simulateMouseDown(int button, glm::vec2 position) {
    queue({.kind = Kind::MouseDown, .button = button, .position = position});
}
void Input::simulateMouseUp(int button, glm::vec2 position) {
    queue({.kind = Kind::MouseUp, .button = button, .position = position});
}
void Input::simulateTouchDown(int finger, glm::vec2 position) {
    queue({.kind = Kind::FingerDown, .finger = finger, .position = position});
}
void Input::simulateTouchMove(int finger, glm::vec2 position) {
    queue({.kind = Kind::FingerMove, .finger = finger, .position = position});
}
void Input::simulateTouchUp(int finger, glm::vec2 position) {
    queue({.kind = Kind::FingerUp, .finger = finger, .position = position});
}
void Input::simulateTouchCancel(int finger) {
    queue({.kind = Kind::FingerCancel, .finger = finger});
}
void Input::simulateStick(glm::vec2 value) {
    queue({.kind = Kind::Stick, .value = value});
}

} // namespace engine
