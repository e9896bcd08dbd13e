/*
 * Turns a queue of raw input events into the picture of one frame that game code polls. beginFrame
 * clears the one-frame flags, ages the touches and hands events to apply, which either changes the
 * state or refuses with false; refused events go back into the queue for the next frame. Presses
 * and releases are kept as edges beside a held flag, so a tap shorter than a frame still shows.
 * touches_ and fingers_ share their indices and must grow and shrink together.
 */
#include "engine/input/InputState.hpp"

#include <algorithm>
#include <cmath>
#include <set>

namespace engine {

// Assigning a fresh object covers every member, so a field added later is forgotten here too.
void InputState::reset() {
    *this = InputState();
}

void InputState::beginFrame(std::vector<InputEvent>& queue) {
    down_.fill(false);
    up_.fill(false);
    mouseDown_.fill(false);
    mouseUp_.fill(false);
    // mouseDelta measures from here, so several moves within one frame add up to a single delta.
    mouseFrameStart_ = mousePosition_;

    // Touches seen as Ended or Canceled last frame are gone now; the rest start the frame
    // as Stationary until an event moves them.
    for (std::size_t i = touches_.size(); i-- > 0;) {
        TouchPhase p = touches_[i].phase;
        if (p == TouchPhase::Ended || p == TouchPhase::Canceled) {
            // Both lists lose the same index to stay parallel. Walking from the back means an
            // erase shifts only entries already checked.
            touches_.erase(touches_.begin() + std::ptrdiff_t(i));
            fingers_.erase(fingers_.begin() + std::ptrdiff_t(i));
        }
    }
    for (std::size_t i = 0; i < touches_.size(); ++i) {
        touches_[i].phase = TouchPhase::Stationary;
        touches_[i].deltaPosition = glm::vec2(0);
        fingers_[i].frameStart = touches_[i].position;
    }

    std::vector<InputEvent> later;
    std::set<int> deferredFingers; // keep a finger's events in order once one waits
    for (const InputEvent& e : queue) {
        bool isFinger =
            e.kind == InputEvent::Kind::FingerDown || e.kind == InputEvent::Kind::FingerMove ||
            e.kind == InputEvent::Kind::FingerUp || e.kind == InputEvent::Kind::FingerCancel;
        // Example: down, up, down of finger 7 in one queue. The first down lands, the up is
        // refused because the touch is Began, and the second down waits behind it. Next frame the
        // up gives Ended and the down is refused again; the frame after, the old touch is erased
        // and the down lands.
        if (isFinger && deferredFingers.count(e.finger)) {
            later.push_back(e);
            continue;
        }
        if (!apply(e)) {
            later.push_back(e);
            if (isFinger)
                deferredFingers.insert(e.finger);
        }
    }
    queue = std::move(later);

    // A touch that landed this frame keeps a delta of 0 even if it moved since; its next delta
    // counts from where this frame left it.
    for (std::size_t i = 0; i < touches_.size(); ++i)
        if (touches_[i].phase != TouchPhase::Began)
            touches_[i].deltaPosition = touches_[i].position - fingers_[i].frameStart;
}

int InputState::touchIndexOf(int device) const {
    for (std::size_t i = 0; i < fingers_.size(); ++i)
        if (fingers_[i].device == device)
            return int(i);
    return -1;
}

// Gives the lowest id not in use: with 0 and 2 taken it returns 1. A lifted touch holds its id
// until the next beginFrame removes it.
int InputState::freeFingerId() const {
    for (int id = 0;; ++id) {
        bool used = std::any_of(touches_.begin(), touches_.end(),
                                [id](const Touch& t) { return t.fingerId == id; });
        if (!used)
            return id;
    }
}

bool InputState::apply(const InputEvent& e) {
    using K = InputEvent::Kind;
    switch (e.kind) {
    case K::KeyDown:
        // The range test guards the array index, and a repeated KeyDown of a held key sets no
        // second down edge.
        if (e.key != KeyCode::None && e.key < KeyCode::Count && !held_[idx(e.key)]) {
            held_[idx(e.key)] = true;
            down_[idx(e.key)] = true;
        }
        return true;
    case K::KeyUp:
        // A release counts only after a press that was seen, so keyUp does not fire for a key that
        // was never held.
        if (e.key != KeyCode::None && e.key < KeyCode::Count && held_[idx(e.key)]) {
            held_[idx(e.key)] = false;
            up_[idx(e.key)] = true;
        }
        return true;
    case K::MouseMove:
        mousePosition_ = e.position;
        return true;
    case K::MouseDown:
        mousePosition_ = e.position;
        if (e.button >= 0 && e.button < mouseButtons && !mouseHeld_[e.button]) {
            mouseHeld_[e.button] = true;
            mouseDown_[e.button] = true;
        }
        return true;
    case K::MouseUp:
        mousePosition_ = e.position;
        if (e.button >= 0 && e.button < mouseButtons && mouseHeld_[e.button]) {
            mouseHeld_[e.button] = false;
            mouseUp_[e.button] = true;
        }
        return true;
    case K::FingerDown: {
        int i = touchIndexOf(e.finger);
        if (i >= 0)
            return false; // still down, or lifted this frame: lands again next frame
        Touch t;
        t.fingerId = freeFingerId();
        t.position = e.position;
        t.phase = TouchPhase::Began;
        touches_.push_back(t);
        fingers_.push_back({e.finger, e.position});
        return true;
    }
    case K::FingerMove: {
        int i = touchIndexOf(e.finger);
        // Returning true drops the event; false would keep it in the queue for a touch that may
        // never exist.
        if (i < 0)
            return true; // a move of a finger we never saw land
        Touch& t = touches_[std::size_t(i)];
        if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled)
            return false;
        t.position = e.position;
        // Once Moved, a touch stays Moved for the frame even if it returns to its start, where its
        // delta is 0.
        if (t.phase == TouchPhase::Stationary && t.position != fingers_[std::size_t(i)].frameStart)
            t.phase = TouchPhase::Moved;
        return true;
    }
    case K::FingerUp:
    case K::FingerCancel: {
        int i = touchIndexOf(e.finger);
        if (i < 0)
            return true;
        Touch& t = touches_[std::size_t(i)];
        if (t.phase == TouchPhase::Began || t.phase == TouchPhase::Ended ||
            t.phase == TouchPhase::Canceled)
            return false; // Began must be seen for a frame first
        if (e.kind == K::FingerUp && !e.keepPosition)
            t.position = e.position;
        t.phase = e.kind == K::FingerUp ? TouchPhase::Ended : TouchPhase::Canceled;
        return true;
    }
    case K::Stick:
        // Each component is clamped alone, so a diagonal of (1, 1) keeps its length of about 1.41.
        stick_ = glm::clamp(e.value, glm::vec2(-1), glm::vec2(1));
        return true;
    case K::FocusLost:
        // The releases may go elsewhere once focus is gone, so everything held is let go here with
        // its up edge set.
        for (std::size_t k = 0; k < held_.size(); ++k)
            if (held_[k]) {
                held_[k] = false;
                up_[k] = true;
            }
        for (int b = 0; b < mouseButtons; ++b)
            if (mouseHeld_[b]) {
                mouseHeld_[b] = false;
                mouseUp_[b] = true;
            }
        stick_ = glm::vec2(0);
        return true;
    }
    return true;
}

bool InputState::anyKey() const {
    for (std::size_t k = 1; k < held_.size(); ++k)
        if (held_[k] || down_[k])
            return true;
    return false;
}

bool InputState::anyKeyDown() const {
    return std::find(down_.begin() + 1, down_.end(), true) != down_.end();
}

bool InputState::mouseButton(int b) const {
    // The down flag keeps a click that was pressed and released within one frame visible as held.
    return b >= 0 && b < mouseButtons && (mouseHeld_[b] || mouseDown_[b]);
}
bool InputState::mouseButtonDown(int b) const {
    return b >= 0 && b < mouseButtons && mouseDown_[b];
}
bool InputState::mouseButtonUp(int b) const {
    return b >= 0 && b < mouseButtons && mouseUp_[b];
}

float InputState::axis(std::string_view name, bool* known) const {
    auto keyAxis = [this](std::initializer_list<KeyCode> negative,
                          std::initializer_list<KeyCode> positive) {
        float v = 0;
        // Stopping at the first held key makes A and LeftArrow together count as -1, not -2.
        // Opposite sides cancel to 0.
        for (KeyCode k : negative)
            if (key(k)) {
                v -= 1;
                break;
            }
        for (KeyCode k : positive)
            if (key(k)) {
                v += 1;
                break;
            }
        return v;
    };
    float keys = 0, stick = 0;
    bool isKnown = true;
    if (name == "Horizontal") {
        keys = keyAxis({KeyCode::LeftArrow, KeyCode::A, KeyCode::JoystickButton12},
                       {KeyCode::RightArrow, KeyCode::D, KeyCode::JoystickButton13});
        stick = stick_.x;
    } else if (name == "Vertical") {
        keys = keyAxis({KeyCode::DownArrow, KeyCode::S, KeyCode::JoystickButton11},
                       {KeyCode::UpArrow, KeyCode::W, KeyCode::JoystickButton10});
        stick = stick_.y;
    } else if (name == "Mouse X") {
        keys = mouseDelta().x;
    } else if (name == "Mouse Y") {
        keys = mouseDelta().y;
    } else {
        isKnown = false;
    }
    float virt = 0;
    // A virtual axis may share a built-in name and compete with it, or make a new name known.
    if (auto it = virtualAxes_.find(name); it != virtualAxes_.end()) {
        virt = it->second;
        isKnown = true;
    }
    if (known)
        *known = isKnown;
    // The comparisons are strict, so a tie goes to the earlier source: keys at -1 beat a stick at
    // 1, while keys at 0 yield to a stick at 0.3.
    float best = keys;
    if (std::abs(stick) > std::abs(best))
        best = stick;
    if (std::abs(virt) > std::abs(best))
        best = virt;
    return best;
}

void InputState::setVirtualAxis(std::string_view name, float value) {
    auto it = virtualAxes_.find(name);
    if (it == virtualAxes_.end())
        virtualAxes_.emplace(std::string(name), value);
    else
        it->second = value;
}

} // namespace engine
