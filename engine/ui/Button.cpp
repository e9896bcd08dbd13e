/*
 * A pointer click goes through press(), so it meets the same checks as a click from code.
 */
#include "engine/ui/Button.hpp"

namespace engine {

void Button::onPointerClick(const PointerEvent&) {
    press();
}

void Button::press() {
    if (!interactable || !isActiveAndEnabled())
        return;
    onClick.invoke();
}

} // namespace engine
