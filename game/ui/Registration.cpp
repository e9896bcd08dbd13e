/*
 * Gives the engine's registry a string name for each interface component, along with the fields
 * and operations that can be reached by name. The names are plain strings, so renaming a member in
 * C++ does not change its registered name. State that the components work out while running is
 * mostly left out.
 */
#include "game/ui/Registration.hpp"

#include "game/ui/ConstantParallax.hpp"
#include "game/ui/FollowParallax.hpp"
#include "game/ui/PausePanel.hpp"
#include "game/ui/SimpleMove.hpp"
#include "game/ui/SimpleRotate.hpp"
#include "game/ui/SimpleScale.hpp"
#include "game/ui/SwitchPanels.hpp"
#include "game/ui/UIParallax.hpp"
#include "game/ui/uiSCrollerAdjustment.hpp"

#include "engine/core/object/Reflection.hpp"
#include "engine/core/scene/EventFields.hpp"

namespace game::ui {

void registerComponents() {
    auto& registry = engine::Registry::instance();

    // Parallaxing takes a vector, so it is called from code, not wired.
    registry.add<UIParallax>("ui.UIParallax")
        .field("ParallaxLayers", &UIParallax::ParallaxLayers)
        .field("_isInitialize", &UIParallax::_isInitialize);
    // The layer list and its flag come in through the base, so only this driver's own settings are
    // listed.
    registry.add<ConstantParallax>("ui.ConstantParallax")
        .base<UIParallax>()
        .field("TotalIntensity", &ConstantParallax::TotalIntensity)
        .field("Direction2D", &ConstantParallax::Direction2D);
    // _targetOldPosition is not listed: it is running state that starts at the origin.
    registry.add<FollowParallax>("ui.FollowParallax")
        .base<UIParallax>()
        .field("Target", &FollowParallax::Target);

    // Panel and startPosition are missing on purpose, since awake fills both from the object
    // itself.
    registry.add<SimpleMove>("ui.SimpleMove")
        .field("finalPosition", &SimpleMove::finalPosition)
        .field("time", &SimpleMove::time)
        .field("easeType", &SimpleMove::easeType)
        .field("loopType", &SimpleMove::loopType);
    // Panel is looked up again at each showing and hiding, so it needs no entry.
    registry.add<SimpleScale>("ui.SimpleScale")
        .field("finalSize", &SimpleScale::finalSize)
        .field("time", &SimpleScale::time)
        .field("easeType", &SimpleScale::easeType)
        .field("isLoop", &SimpleScale::isLoop);
    registry.add<SimpleRotate>("ui.SimpleRotate")
        .field("time", &SimpleRotate::time)
        .field("angle", &SimpleRotate::angle)
        .field("easeType", &SimpleRotate::easeType);

    // The operation makes OnToggleClick reachable by name, beside the listener that awake adds in
    // code. Being called both ways does no harm, as the same value sets the same states.
    registry.add<SwitchPanels>("ui.SwitchPanels")
        .field("Menu", &SwitchPanels::Menu)
        .field("Panel", &SwitchPanels::Panel)
        .op("OnToggleClick", &SwitchPanels::OnToggleClick);

    // The click methods are operations because nothing inside the class calls them; a button has
    // to be wired to them.
    registry.add<PausePanel>("ui.PausePanel")
        .field("pauseButton", &PausePanel::pauseButton)
        .field("panel", &PausePanel::panel)
        .field("soundIcon", &PausePanel::soundIcon)
        .field("sfxOn", &PausePanel::sfxOn)
        .field("sfxOff", &PausePanel::sfxOff)
        .field("onHome", &PausePanel::onHome)
        .op("pauseClick", &PausePanel::pauseClick)
        .op("resumeClick", &PausePanel::resumeClick)
        .op("homeClick", &PausePanel::homeClick)
        .op("soundClick", &PausePanel::soundClick);

    registry.add<uiSCrollerAdjustment>("ui.uiSCrollerAdjustment")
        .field("eventSystem", &uiSCrollerAdjustment::eventSystem)
        .field("referenceDPI", &uiSCrollerAdjustment::referenceDPI)
        .field("referencePixelDrag", &uiSCrollerAdjustment::referencePixelDrag)
        .field("runOnCreate", &uiSCrollerAdjustment::runOnCreate)
        .op("UpdatePixelDrag", &uiSCrollerAdjustment::UpdatePixelDrag);
}

} // namespace game::ui
