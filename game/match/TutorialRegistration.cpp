/*
 * Adds the tutorial scene's component types to the shared engine registry, each under a "match."
 * name with the members scenes may fill and, for some, operations callable by name. It keeps no
 * state of its own, and the match's registerComponents calls it as its last step.
 */
#include "game/match/TutorialRegistration.hpp"

#include "game/match/LightControl.hpp"
#include "game/match/PlayerController.hpp"
#include "game/match/Tutorial.hpp"
#include "game/match/disableAnimator.hpp"
#include "game/match/tutorialEnemy.hpp"

#include "engine/anim/Animator.hpp"
#include "engine/core/object/Reflection.hpp"
#include "engine/nav/NavMeshAgent.hpp"
#include "engine/physics/Rigidbody2D.hpp"

namespace game::match {

void registerTutorialComponents() {
    auto& registry = engine::Registry::instance();

    // "onPanel" is also the string Tutorial::start passes to invoke, so the two must stay
    // identical; "disableJostick" and "enableCanvas" below are tied to their invoke calls in the
    // same way.
    registry.add<Tutorial>("match.Tutorial")
        .field("tutorialPanel", &Tutorial::tutorialPanel)
        .op("onPanel", &Tutorial::onPanel)
        .op("finished", &Tutorial::finished)
        .disallowMultiple();

    registry.add<disableAnimator>("match.disableAnimator")
        .field("realJoystick", &disableAnimator::realJoystick)
        .field("fakeJoystick", &disableAnimator::fakeJoystick)
        .op("disableJostick", &disableAnimator::disableJostick);

    // tutorialEnemy::start overwrites agent, hitime, pointSet and followingWayPoint, so values
    // given to those fields do not outlast it. enemyAnimator must come from the scene, since start
    // plays a state on it without looking it up.
    registry.add<tutorialEnemy>("match.tutorialEnemy")
        .field("enemyAnimator", &tutorialEnemy::enemyAnimator)
        .field("agent", &tutorialEnemy::agent)
        .field("target", &tutorialEnemy::target)
        .field("target2", &tutorialEnemy::target2)
        .field("followingWayPoint", &tutorialEnemy::followingWayPoint)
        .field("pointSet", &tutorialEnemy::pointSet)
        .field("bombon", &tutorialEnemy::bombon)
        .field("bomboff", &tutorialEnemy::bomboff)
        .field("canvas", &tutorialEnemy::canvas)
        .field("hitime", &tutorialEnemy::hitime)
        .op("enableCanvas", &tutorialEnemy::enableCanvas)
        .op("setTarget", &tutorialEnemy::setTarget)
        .op("jump", &tutorialEnemy::jump)
        .disallowMultiple();

    registry.add<LightControl>("match.LightControl").field("nRand", &LightControl::nRand);

    // Speed keeps its scene value, while body is replaced by the lookup in
    // PlayerController::start.
    registry.add<PlayerController>("match.PlayerController")
        .field("Speed", &PlayerController::Speed)
        .field("body", &PlayerController::body)
        .disallowMultiple();
}

} // namespace game::match
