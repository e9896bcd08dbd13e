#include "game/match/disableAnimator.hpp"

#include "engine/core/object/GameObject.hpp"

namespace game::match {

namespace {
constexpr float demonstrationTime = 3; // seconds the demonstration joystick plays
} // namespace

void disableAnimator::start() {
    invoke("disableJostick", demonstrationTime);
}

void disableAnimator::disableJostick() {
    realJoystick->setActive(true);
    fakeJoystick->setActive(false);
}

} // namespace game::match
