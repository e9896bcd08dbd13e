/*
 * Counts presses less releases, not going below zero; disabling forgets pointers still down.
 */
#include "engine/kit/TouchButton.hpp"

namespace engine {

void TouchButton::onPointerDown(const PointerEvent&) {
    ++presses_;
}

void TouchButton::onPointerUp(const PointerEvent&) {
    if (presses_ > 0)
        --presses_;
}

void TouchButton::onDisable() {
    presses_ = 0;
}

} // namespace engine
