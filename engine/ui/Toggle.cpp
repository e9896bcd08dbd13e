/*
 * Holds an on/off value and mirrors it in the graphic's alpha; listeners hear of it through
 * setIsOn().
 */
#include "engine/ui/Toggle.hpp"

#include "engine/ui/Graphic.hpp"

namespace engine {

void Toggle::setIsOn(bool on) {
    if (on == isOn_)
        return;
    // Value and graphic change before the listeners run, so a handler reading isOn() gets the new
    // value.
    isOn_ = on;
    showGraphic();
    onValueChanged.invoke(on);
}

void Toggle::setIsOnWithoutNotify(bool on) {
    isOn_ = on;
    showGraphic();
}

void Toggle::onPointerClick(const PointerEvent&) {
    if (!interactable || !isActiveAndEnabled())
        return;
    setIsOn(!isOn_);
}

void Toggle::awake() {
    Selectable::awake();
    showGraphic();
}

void Toggle::showGraphic() {
    if (Graphic* g = graphic.get())
        g->setStateAlpha(isOn_ ? 1.0f : 0.0f);
}

} // namespace engine
