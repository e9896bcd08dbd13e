// TouchControlsRig: the on-screen controls of the player's character — the joysticks
// and run buttons among its children. The character can be steered only while the rig
// is shown; the play modes show it at the go signal.
#pragma once

#include "engine/core/Behaviour.hpp"

#include <glm/glm.hpp>

#include <cstddef>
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
    // One object of the rig's subtree, depth first. Child and component lists change only
    // by removal and by appending, and no handle is used twice, so the length and the last
    // entry tell a list apart from any other.
    struct Shape {
        Handle object{};
        std::size_t childCount = 0;
        Handle lastChild{};
        std::size_t componentCount = 0;
        Handle lastComponent{};
    };
    // The controls among the children, found again only when the subtree changed: they
    // are read every frame.
    void refreshControls() const;
    [[nodiscard]] bool sameShape() const;

    mutable std::vector<Shape> shape_;
    mutable std::vector<Ref<TouchJoystick>> sticks_;
    mutable std::vector<Ref<TouchButton>> buttons_;
};

} // namespace engine
