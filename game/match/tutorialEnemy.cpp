/*
 * Drives a chaser that re-aims at its target every frame and, on an accepted collision, swaps the
 * bomb objects, becomes a trigger and switches to a second target. hitime links update and
 * onCollisionEnter: one accumulates it, the other uses it as a guard. start must come first,
 * because update and setTarget use the agent it fetches.
 */
#include "game/match/tutorialEnemy.hpp"

#include "engine/anim/Animator.hpp"
#include "engine/core/base/Log.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/nav/NavMeshAgent.hpp"
#include "engine/physics/CapsuleCollider.hpp"
#include "engine/physics/Collision.hpp"
#include "engine/services/Time.hpp"

#include <string_view>

namespace game::match {

namespace {
constexpr std::string_view playerName = "Player (1)"; // the only object that passes the bomb
constexpr float passGuard = 0.5f;                     // seconds before a touch counts
constexpr float messageDelay = 0.5f;                  // seconds from the pass to the message
} // namespace

void tutorialEnemy::start() {
    hitime = 0;
    enemyAnimator->play("run");
    pointSet = false;
    followingWayPoint = false;
    agent = getComponent<engine::NavMeshAgent>();
}

void tutorialEnemy::update() {
    hitime += engine::Time::deltaTime();
    // Sent again each frame because the target may move; this is also how a target assigned
    // elsewhere takes effect.
    if (target)
        agent->setDestination(target->position());
}

void tutorialEnemy::onCollisionEnter(const engine::Collision& collision) {
    engine::GameObject* other = collision.gameObject.get();
    // A touch 0.4 s after the start is ignored, while one at exactly 0.5 s counts, as the
    // comparison is strict.
    if (!other || other->name() != playerName || hitime < passGuard)
        return;
    bomboff->setActive(false);
    bombon->setActive(true);
    // As a trigger it no longer blocks anyone, and no further touch reaches this handler.
    if (auto* capsule = getComponent<engine::CapsuleCollider>())
        capsule->isTrigger = true;
    else
        engine::Log::error(
            "tutorialEnemy: no CapsuleCollider on " + name() + " to turn into a trigger", this);
    hitime = 0;
    // No destination is sent here: the next update reads the new target and redirects the agent.
    target = target2;
    invoke("enableCanvas", messageDelay);
}

void tutorialEnemy::enableCanvas() {
    canvas->setActive(true);
}

// t must refer to an existing transform, as its position is read at once, ahead of the next
// update.
void tutorialEnemy::setTarget(engine::Ref<engine::Transform> t) {
    pointSet = false;
    followingWayPoint = false;
    target = t;
    agent->setDestination(t->position());
    enemyAnimator->play("run");
    agent->resume();
}

void tutorialEnemy::jump() {
    enemyAnimator->play("jump");
}

} // namespace game::match
