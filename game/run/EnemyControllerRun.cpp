/*
 * Steers one runner through states checked every frame: finished, waiting for the race, just
 * released, or running. RunManager supplies the race flags, while finished is set from outside by
 * FinishLine. The agent may be off after a bump, so update tests enabled before it uses the agent.
 * setTarget gives direct destinations and removeTarget walks the patrol list; followingWayPoint
 * tells which of the two is in force.
 */
#include "game/run/EnemyControllerRun.hpp"

#include "game/run/RunManager.hpp"

#include "engine/anim/Animator.hpp"
#include "engine/core/base/Log.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/nav/NavMeshAgent.hpp"

#include <string>

namespace game::run {

bool EnemyControllerRun::usable(const engine::Ref<engine::Transform>& point, const char* what) {
    if (point)
        return true;
    // reported_ is shared with the missing-manager check in update, so a runner logs one such
    // error in total, whichever comes first, instead of one every frame.
    if (!reported_) {
        reported_ = true;
        engine::Log::error(std::string("EnemyControllerRun: ") + what + " is missing", this);
    }
    return false;
}

void EnemyControllerRun::start() {
    finished = false;
    resumed = false;
    followingWayPoint = false;
    pointSet = false;
    enemyAnimator = getComponent<engine::Animator>();
    agent = getComponent<engine::NavMeshAgent>();
    currentTarget = wanderingPoints.empty() ? nullptr : wanderingPoints[0];
    if (usable(currentTarget, "wanderingPoints[0], the first destination,"))
        agent->setDestination(currentTarget->position());
    // The destination is set first and the agent then halted, so the runner waits for update to
    // resume it once startGame is true.
    agent->stop();
    enemyAnimator->play("idle");
}

void EnemyControllerRun::update() {
    if (finished) {
        enemyAnimator->play("idle");
        return;
    }
    RunManager* manager = RunManager::instance.get();
    if (!manager) {
        if (!reported_) {
            reported_ = true;
            engine::Log::error("EnemyControllerRun: no run.RunManager in the scene", this);
        }
        return;
    }
    if (!manager->startGame) {
        // Clearing this on every paused frame makes the next start of the race play "run" and
        // resume an enabled agent exactly once.
        resumed = false;
        // A bumped runner's agent is off until it recovers; it is stopped then anyway.
        if (agent->enabled())
            agent->stop();
        enemyAnimator->play(manager->cutsceneFinished ? "enemy_idle" : "idle");
        return;
    }
    if (!resumed) {
        resumed = true;
        if (agent->enabled())
            agent->resume();
        enemyAnimator->play("run");
    }
    // enabled is tested first so that the distance is not asked of an agent that is off. Clearing
    // pointSet then lets removeTarget get past its early return.
    if (agent->enabled() && agent->remainingDistance() <= agent->stoppingDistance &&
        followingWayPoint) {
        pointSet = false;
        removeTarget();
    }
}

void EnemyControllerRun::setTarget(engine::Ref<engine::Transform> t) {
    followingWayPoint = false;
    pointSet = false;
    currentTarget = t;
    // Enabling gives a bumped runner its agent back at once.
    agent->setEnabled(true);
    if (usable(t, "the destination handed to setTarget"))
        agent->setDestination(t->position());
    enemyAnimator->play("run");
    agent->resume();
}

// Patrol points are not stored in currentTarget, so during a patrol this heads for the last
// setTarget destination, or for the first point if there was none.
void EnemyControllerRun::ResetTarget() {
    if (usable(currentTarget, "currentTarget"))
        agent->setDestination(currentTarget->position());
}

void EnemyControllerRun::removeTarget() {
    if (pointSet)
        return;
    followingWayPoint = true;
    enemyAnimator->play("run");
    pointSet = true;
    const int count = int(wanderingPoints.size());
    const engine::Ref<engine::Transform> point =
        pointNumber >= 0 && pointNumber < count ? wanderingPoints[pointNumber] : nullptr;
    if (usable(point, "the patrol point wanderingPoints[pointNumber]"))
        agent->setDestination(point->position());
    // With four points the index runs 0, 1, 2, then 3 >= 3 puts it back to 0; with one point it
    // stays 0, and an empty list gives a null point above.
    ++pointNumber;
    if (pointNumber >= count - 1)
        pointNumber = 0;
    agent->resume();
}

} // namespace game::run
