// SwitchPanels: on a toggle, shows Menu while it is on and Panel while it is off.
#pragma once

#include "engine/core/base/Ref.hpp"
#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/GameObject.hpp"

namespace game::ui {

class SwitchPanels : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> Menu;
    engine::Ref<engine::GameObject> Panel;

    // Listens to the value changes of the toggle on the same object.
    void awake() override;
    // Menu shown when isActive, Panel the opposite.
    void OnToggleClick(bool isActive);
};

} // namespace game::ui
