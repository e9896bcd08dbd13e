/*
 * Turns the pointer that pressed the stick into a vector of length at most 1 and moves the knob
 * with it. A press stores the pointer's id; drags and the per-frame update() then pass that
 * pointer's position to follow(), while other pointers' drags and releases are ignored. Its own
 * release, or a disable, clears the hold.
 */
#include "engine/kit/TouchJoystick.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/input/Input.hpp"
#include "engine/ui/RectTransform.hpp"

#include <algorithm>

namespace engine {

float TouchJoystick::travel() const {
    if (radius > 0)
        return radius;
    const RectTransform* rt = getComponent<RectTransform>();
    const Rect r = rt ? rt->rect() : Rect{};
    // At least 1, since follow() divides by it even with no rect or an empty one.
    return std::max(1.0f, std::min(r.width, r.height) / 2);
}

void TouchJoystick::awake() {
    if (RectTransform* k = knob.get()) {
        knobRest_ = k->anchoredPosition();
        knobRestTaken_ = true;
    }
}

void TouchJoystick::follow(glm::vec2 screen) {
    const RectTransform* rt = getComponent<RectTransform>();
    if (!rt)
        return;
    // Screen pixels into the stick's own canvas units, from its centre.
    const glm::vec4 local = glm::inverse(rt->localToScreen()) * glm::vec4(screen, 0, 1);
    const glm::vec2 offset = glm::vec2(local) - rt->rect().center();
    const float r = travel();
    glm::vec2 v = offset / r;
    const float len = glm::length(v);
    // With a travel of 50, an offset of (60, 80) gives (1.2, 1.6), cut to (0.6, 0.8); the knob
    // moves by (30, 40).
    if (len > 1)
        v /= len;
    // Only the value falls to 0 in the dead zone; the knob still moves.
    value_ = glm::length(v) < deadZone ? glm::vec2(0) : v;
    if (RectTransform* k = knob.get()) {
        if (!knobRestTaken_) {
            knobRest_ = k->anchoredPosition();
            knobRestTaken_ = true;
        }
        k->setAnchoredPosition(knobRest_ + v * r);
    }
}

void TouchJoystick::release() {
    pointer_ = noPointer;
    value_ = glm::vec2(0);
    // Without a recorded rest position the knob stays put.
    if (RectTransform* k = knob.get(); k && knobRestTaken_)
        k->setAnchoredPosition(knobRest_);
}

void TouchJoystick::onPointerDown(const PointerEvent& e) {
    pointer_ = e.pointerId;
    follow(e.position);
}

void TouchJoystick::onDrag(const PointerEvent& e) {
    if (e.pointerId == pointer_)
        follow(e.position);
}

void TouchJoystick::onPointerUp(const PointerEvent& e) {
    if (e.pointerId == pointer_)
        release();
}

void TouchJoystick::update() {
    // The event system reports drags only past its threshold; the knob follows every
    // move of the pointer that holds it.
    if (pointer_ == noPointer)
        return;
    if (pointer_ < 0) {
        follow(Input::mousePosition());
        return;
    }
    for (int i = 0; i < Input::touchCount(); ++i) {
        Touch t = Input::getTouch(i);
        if (t.fingerId == pointer_) {
            follow(t.position);
            return;
        }
    }
}

void TouchJoystick::onDisable() {
    release();
}

} // namespace engine
