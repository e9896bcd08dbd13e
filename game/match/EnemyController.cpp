/*
 * Steers a navigation agent in two modes: following a moving target, or walking a loop of way
 * points. setTarget and removeTarget switch modes by changing target, followingWayPoint and
 * pointSet together, while update refreshes the chased position and asks for the next point on
 * arrival. start has to run first, because the agent and carrier it looks up are used without a
 * check.
 */
#include "game/match/EnemyController.hpp"

#include "game/data/Keys.hpp"
#include "game/match/BombController.hpp"
#include "game/match/Manager.hpp"

#include "engine/anim/Animator.hpp"
#include "engine/core/base/Log.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/nav/NavMeshAgent.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/services/PlayerPrefs.hpp"

#include <string>

namespace game::match {

void EnemyController::start() {
    pointSet = false;
    followingWayPoint = false;
    player = getComponent<BombController>();
    agent = getComponent<engine::NavMeshAgent>();
    if (engine::PlayerPrefs::getInt(data::keys::tutorial) == 1)
        enemyAnimator->play("idle");
}

engine::Transform* EnemyController::currentWayPoint() {
    engine::Transform* point = pointNumber >= 0 && pointNumber < int(wanderingPoints.size())
                                   ? wanderingPoints[pointNumber].get()
                                   : nullptr;
    if (!point && !wayPointsReported_) {
        wayPointsReported_ = true;
        engine::Log::error("EnemyController: no way point " + std::to_string(pointNumber) +
                               " among " + std::to_string(wanderingPoints.size()),
                           this);
    }
    return point;
}

void EnemyController::advancePoint() {
    ++pointNumber;
    // With four entries the sequence is 0, 1, 2, 0: index 3 equals size - 1 and wraps, so the last
    // entry is skipped.
    if (pointNumber >= int(wanderingPoints.size()) - 1)
        pointNumber = 0;
}

void EnemyController::update() {
    Manager* manager = Manager::instance.get();
    if (!manager || !manager->startTime)
        return;
    if (target)
        agent->setDestination(target->position());
    // followingWayPoint keeps a chaser that catches up with its target from dropping it. pointSet
    // is cleared first because removeTarget returns at once while it is set.
    if (agent->remainingDistance() <= agent->stoppingDistance && followingWayPoint) {
        pointSet = false;
        removeTarget();
    }
}

void EnemyController::onTriggerEnter(engine::Collider& other) {
    if (!other.gameObject().compareTag("point") || pointHit < 1.5f)
        return;
    if (!target) {
        advancePoint();
        if (!player->bomber) {
            if (engine::Transform* point = currentWayPoint()) {
                agent->setDestination(point->position());
                // Face the point without tilting the character.
                glm::vec3 look = point->position();
                look.y = transform().position().y;
                transform().lookAt(look);
            }
            agent->resume();
        }
        return;
    }
    setTarget(target);
}

void EnemyController::setTarget(engine::Ref<engine::Transform> t) {
    pointSet = false;
    followingWayPoint = false;
    target = t;
    agent->setDestination(t->position());
    enemyAnimator->play("run");
    agent->resume();
}

void EnemyController::removeTarget() {
    // Repeated calls while a point is pending must not advance pointNumber and skip points.
    if (pointSet)
        return;
    followingWayPoint = true;
    enemyAnimator->play("run");
    target = nullptr;
    pointSet = true;
    // The destination is read before advancing, so pointNumber then names the following point:
    // from 0, the agent heads for point 0 and 1 is stored.
    if (engine::Transform* point = currentWayPoint())
        agent->setDestination(point->position());
    advancePoint();
    agent->resume();
}

void EnemyController::jump() {
    enemyAnimator->play("jump");
}

void EnemyController::resumeAgents() {
    // With a target, update sends the destination again each frame while the match clock runs.
    if (target) {
        engine::Log::info("resumed");
        return;
    }
    if (player->bomber) {
        engine::Log::info("stoped");
        return;
    }
    if (engine::Transform* point = currentWayPoint())
        agent->setDestination(point->position());
    enemyAnimator->play("run");
}

} // namespace game::match
