/*
 * Turns a toggle's value changes into opposite active states for two objects, through a listener
 * added at creation.
 */
#include "game/ui/SwitchPanels.hpp"

#include "engine/core/base/Log.hpp"
#include "engine/ui/Toggle.hpp"

namespace game::ui {

void SwitchPanels::awake() {
    auto* toggle = getComponent<engine::Toggle>();
    if (!toggle) {
        engine::Log::error("SwitchPanels has no toggle on its object to listen to.", this);
        return;
    }
    // The toggle keeps the listener, so it captures a Ref and tests it before calling back.
    engine::Ref<SwitchPanels> self(this);
    toggle->onValueChanged.addListener([self](bool isOn) {
        if (self)
            self->OnToggleClick(isOn);
    });
}

void SwitchPanels::OnToggleClick(bool isActive) {
    if (Menu)
        Menu->setActive(isActive);
    if (Panel)
        Panel->setActive(!isActive);
}

} // namespace game::ui
