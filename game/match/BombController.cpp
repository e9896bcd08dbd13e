#include "game/match/BombController.hpp"

#include "game/match/EnemyController.hpp"
#include "game/match/Manager.hpp"

#include "engine/anim/Animator.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/nav/NavMeshAgent.hpp"
#include "engine/physics/Collision.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/services/Time.hpp"

namespace game::match {

namespace {
// The push-back a "hurdle" gives the player's character, world space, default force mode.
constexpr glm::vec3 hurdlePush = glm::vec3(100, 50, -100) * 80.0f;
} // namespace

void BombController::start() {
    enemyAI = getComponent<EnemyController>();
    if (enemyAI) {
        if (auto* agent = getComponent<engine::NavMeshAgent>())
            speed = agent->speed;
    }
}

void BombController::update() {
    Manager* manager = Manager::instance.get();
    if (!manager || !manager->startTime)
        return;
    hitTime += engine::Time::deltaTime();

    if (target && bomber) {
        auto* chased = target->gameObject().getComponent<BombController>();
        if (chased && chased->bomber) {
            target = nullptr;
            removeManagerTarget();
        }
    }

    if (!bomber) {
        // Back to wandering at the base speed; the chaser ignores repeats of this.
        if (enemyAI) {
            enemyAI->agent->speed = speed;
            enemyAI->removeTarget();
        }
        return;
    }

    if (!target) {
        if (!enemyAI)
            return;
        SpeedIncremented = false;
        bomb->setActive(true);
        target = manager->getTarget(targetNum);
        if (!target)
            return; // nobody could be drawn (logged by the manager); ask again next frame
        auto* chased = target->gameObject().getComponent<BombController>();
        targetNum = chased ? chased->indexNum : -1;
        if (targetNum == indexNum || !chased || chased->bomber) {
            target = nullptr;
            removeManagerTarget();
            return;
        }
        enemyAI->setTarget(target);
        return;
    }

    // The chase bonus lands on the frame after a new target, on top of the current speed.
    if (enemyAI && !SpeedIncremented) {
        SpeedIncremented = true;
        enemyAI->agent->speed += speed * 0.5f;
        enemyAI->setTarget(target);
    }
}

void BombController::onCollisionEnter(const engine::Collision& collision) {
    engine::GameObject* other = collision.gameObject.get();
    if (!other)
        return;
    if (other->compareTag("Player")) {
        if (auto* carrier = other->getComponent<BombController>())
            tryPass(*carrier);
    } else if (other->compareTag("hurdle")) {
        if (!enemyAI)
            if (auto* body = getComponent<engine::Rigidbody>())
                body->addForce(hurdlePush);
    } else if (other->compareTag("rotate")) {
        transform().setParent(&other->transform(), true);
    }
}

void BombController::onCollisionExit(const engine::Collision& collision) {
    engine::GameObject* other = collision.gameObject.get();
    if (other && other->compareTag("rotate"))
        transform().setParent(nullptr, true);
}

void BombController::tryPass(BombController& other) {
    if (!bomber || other.bomber)
        return;
    // Only the giver's clock counts: neither side can pass again within half a second.
    if (hitTime < 0.5f)
        return;
    hitTime = 0;
    other.hitTime = 0;
    bomb->setActive(false);
    other.bomb->setActive(true);
    if (canvas) {
        // The tutorial only shows the pass; the bomb stays where it was.
        canvas2->setActive(false);
        invoke("enableCanvas", 2.0f);
        return;
    }
    other.bomber = true;
    bomber = false;
    if (!enemyAI || !other.enemyAI)
        if (Manager* manager = Manager::instance.get())
            manager->bombPlaced();
    removeManagerTarget();
}

void BombController::removeManagerTarget() {
    if (Manager* manager = Manager::instance.get())
        manager->removeTarget(targetNum);
    target = nullptr;
}

void BombController::removeTarget() {
    if (enemyAI) {
        target = nullptr;
        enemyAI->removeTarget();
    }
}

void BombController::stopAgent() {
    enemyAI->enemyAnimator->play("idle");
    enemyAI->agent->stop();
}

void BombController::resumeAgentAfterAd() {
    enemyAI->enemyAnimator->play("run");
    enemyAI->agent->resume();
}

void BombController::enableCanvas() {
    canvas->setActive(true);
}

} // namespace game::match
