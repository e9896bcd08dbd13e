/*
 * Turns a control's flag and pointer input into a state, and shows that state as a tint on one
 * graphic while the control is enabled.
 */
#include "engine/ui/Selectable.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/UiSystem.hpp"

namespace engine {

template class Listed<Selectable, UiSystem>;

// Resolved at each call, so an empty target falls back to this object's own graphic; null when
// there is neither.
Graphic* Selectable::tintedGraphic() const {
    if (Graphic* g = targetGraphic.get())
        return g;
    return gameObject().getComponent<Graphic>();
}

void Selectable::awake() {
    if (!targetGraphic)
        targetGraphic = gameObject().getComponent<Graphic>();
}

void Selectable::setVisualState(bool hovered, bool pressed) {
    // The first match wins: a control that is not interactable shows Disabled even while pressed,
    // and a press outranks hovering.
    state_ = !interactable ? State::Disabled
             : pressed     ? State::Pressed
             : hovered     ? State::Highlighted
                           : State::Normal;
    if (Graphic* g = tintedGraphic()) {
        switch (state_) {
        case State::Normal:
            g->setStateTint(normalColor);
            break;
        case State::Highlighted:
            g->setStateTint(highlightedColor);
            break;
        case State::Pressed:
            g->setStateTint(pressedColor);
            break;
        case State::Disabled:
            g->setStateTint(disabledColor);
            break;
        }
    }
}

void Selectable::onEnable() {
    join();
    setVisualState(false, false);
}

void Selectable::onDisable() {
    leave();
    state_ = State::Normal;
    // White leaves the graphic's own colour unchanged when multiplied in.
    if (Graphic* g = tintedGraphic())
        g->setStateTint(glm::vec4(1));
}

Selectable::~Selectable() {
    // A subclass's onDisable may not have reached ours.
    leave();
}

} // namespace engine
