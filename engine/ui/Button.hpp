// Button: a control that runs its onClick event (the calls wired in the scene, then the
// listeners added by code) when clicked: pressed and released over it while interactable.
// Events run at the start of the frame's update step.
#pragma once

#include "engine/core/scene/Event.hpp"
#include "engine/ui/Selectable.hpp"

namespace engine {

class Button : public Selectable {
public:
    Event<> onClick;

    void onPointerClick(const PointerEvent& e) override;
    // Clicks the button from code, as a press would (nothing when not interactable or
    // not active).
    void press();
};

} // namespace engine
