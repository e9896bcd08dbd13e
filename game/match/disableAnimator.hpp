// disableAnimator: shows the animated demonstration joystick for the first seconds of
// the tutorial, then swaps in the working one.
#pragma once

#include "engine/core/base/Ref.hpp"
#include "engine/core/object/Behaviour.hpp"

namespace engine {
class GameObject;
} // namespace engine

namespace game::match {

class disableAnimator final : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> realJoystick; // the working on-screen joystick
    engine::Ref<engine::GameObject> fakeJoystick; // its animated demonstration

    // Schedules "disableJostick" after 3 seconds.
    void start() override;

    // Named: shows the real joystick, hides the demonstration.
    void disableJostick();
};

} // namespace game::match
