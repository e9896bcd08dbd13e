// TouchControlsRig: the on-screen controls of the player's character — the joysticks
// and run buttons among its children. The character can be steered only while the rig
// is shown; the play modes show it at the go signal.
#pragma once

#include "engine/core/object/Behaviour.hpp"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

namespace engine {

class TouchJoystick;
class TouchButton;

class TouchControlsRig final : public Behaviour {
public:
    // Shown in the hierarchy: the controls can be used.
    [[nodiscard]] bool isShown() const;
    // The stick of the shown joysticks that is pushed furthest; 0 when none is.
    [[nodiscard]] glm::vec2 stick() const;
    // Whether a shown run button is held.
    [[nodiscard]] bool runHeld() const;

    // The first rig in the loaded scenes, shown or hidden, or nullptr.
    [[nodiscard]] static TouchControlsRig* find();

private:
    // The controls among the children, found again only when some object's children or
    // components changed: they are read every frame.
    void refreshControls() const;

    mutable std::uint64_t seenStructure_ = 0;
    mutable std::vector<Ref<TouchJoystick>> sticks_;
    mutable std::vector<Ref<TouchButton>> buttons_;
};

} // namespace engine
