/*
 * Registers the kit's component types with the shared Registry under fixed names, along with the
 * tunable fields that can be reached by name. Runtime state, such as the current input, cached
 * references and warning flags, is left out.
 */
#include "engine/kit/KitModule.hpp"

#include "engine/core/frame/Engine.hpp"
#include "engine/core/object/Reflection.hpp"
#include "engine/kit/CharacterInput.hpp"
#include "engine/kit/FollowCamera.hpp"
#include "engine/kit/MovementController.hpp"
#include "engine/kit/TouchButton.hpp"
#include "engine/kit/TouchControlsRig.hpp"
#include "engine/kit/TouchJoystick.hpp"
#include "engine/ui/RectTransform.hpp"

namespace engine {

void installKitModule(Engine&) {
    auto& r = Registry::instance();
    // The strings are the keys by which fields are looked up, for example by the inspector's
    // editField, so renaming one breaks whatever still uses the old name. One per object suits
    // CharacterInput, which steers the single controller getComponent returns.
    r.add<MovementController>("MovementController")
        .field("walkSpeed", &MovementController::walkSpeed)
        .field("runSpeed", &MovementController::runSpeed)
        .field("acceleration", &MovementController::acceleration)
        .field("braking", &MovementController::braking)
        .field("turnSpeed", &MovementController::turnSpeed)
        .field("viewFrom", &MovementController::viewFrom)
        .field("idleState", &MovementController::idleState)
        .field("runState", &MovementController::runState)
        .disallowMultiple();
    r.add<CharacterInput>("CharacterInput").field("rig", &CharacterInput::rig).disallowMultiple();
    // Writing target here needs no extra call: the next lateUpdate sees that it differs from the
    // joined target and snaps.
    r.add<FollowCamera>("FollowCamera")
        .field("target", &FollowCamera::target)
        .field("offset", &FollowCamera::offset)
        .field("lookOffset", &FollowCamera::lookOffset)
        .field("smoothTime", &FollowCamera::smoothTime)
        .field("lookAtTarget", &FollowCamera::lookAtTarget)
        .field("bounded", &FollowCamera::bounded)
        .field("boundsMin", &FollowCamera::boundsMin)
        .field("boundsMax", &FollowCamera::boundsMax)
        .op("snap", &FollowCamera::snap);
    r.add<TouchControlsRig>("TouchControlsRig").disallowMultiple();
    r.add<TouchJoystick>("TouchJoystick")
        .field("knob", &TouchJoystick::knob)
        .field("radius", &TouchJoystick::radius)
        .field("deadZone", &TouchJoystick::deadZone);
    r.add<TouchButton>("TouchButton");
}

} // namespace engine
