// Toggle: an on/off control. A click flips isOn; every change of isOn (by a click or by
// code) runs onValueChanged with the new value — its wired calls get the value as their
// argument unless they give their own. The graphic (a check mark) shows while on.
#pragma once

#include "engine/core/scene/Event.hpp"
#include "engine/ui/Selectable.hpp"

namespace engine {

class Toggle : public Selectable {
public:
    Event<bool> onValueChanged;
    Ref<Graphic> graphic; // shown while on

    [[nodiscard]] bool isOn() const { return isOn_; }
    // Changes the value and, when it changed, runs onValueChanged.
    void setIsOn(bool on);
    // Changes the value without running onValueChanged (scene loading uses this).
    void setIsOnWithoutNotify(bool on);

    void onPointerClick(const PointerEvent& e) override;
    void awake() override;

private:
    void showGraphic();
    bool isOn_ = true;
};

} // namespace engine
