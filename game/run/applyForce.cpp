#include "game/run/applyForce.hpp"

#include "game/run/EnemyControllerRun.hpp"
#include "game/run/RunManager.hpp"

#include "engine/core/base/Log.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/kit/CharacterInput.hpp"
#include "engine/kit/MovementController.hpp"
#include "engine/nav/NavMeshAgent.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/Rigidbody.hpp"

namespace game::run {

namespace {
constexpr float kRecovery = 1;       // seconds without control after a bump
constexpr float kLift = 120;         // added to the contact point's height
constexpr float kRunnerFactor = 200; // an AI runner is thrown twice as hard as the player
constexpr float kPlayerFactor = 100;
} // namespace

void applyForce::start() {
    ec = getComponent<EnemyControllerRun>();
    rb = getComponent<engine::Rigidbody>();
    ai = getComponent<engine::NavMeshAgent>();
    controller = getComponent<engine::MovementController>();
    input = getComponent<engine::CharacterInput>();
    if (headPin)
        headPin->setActive(true);
}

void applyForce::bounceObject(glm::vec3 pos) {
    float k = 0;
    if (ai) {
        ai->setEnabled(false);
        invoke("enableNavMesh", kRecovery);
        k = kRunnerFactor;
    } else {
        RunManager::instance->playHitSound();
        rb->constraints = engine::RigidbodyConstraints::None;
        controller->setEnabled(false);
        input->setEnabled(false);
        invoke("enablePlayer", kRecovery);
        k = kPlayerFactor;
    }
    rb->addForce(-glm::vec3(pos.x, pos.y + kLift, pos.z) * k);
}

void applyForce::enableNavMesh() {
    ai->setEnabled(true);
    if (ai->enabled()) {
        ai->resume();
        ec->ResetTarget();
    }
}

void applyForce::enablePlayer() {
    rb->constraints = engine::RigidbodyConstraints::FreezeRotation;
    controller->setEnabled(true);
    input->setEnabled(true);
}

void applyForce::onTriggerEnter(engine::Collider& other) {
    if (ai)
        return; // AI runners ignore checkpoints and revive zones
    engine::GameObject& volume = other.gameObject();
    if (volume.compareTag("checkPoint")) {
        // The checkpoint moves onto the character, so a revive recreates it exactly here.
        engine::Transform& point = volume.transform();
        point.setPosition(transform().position());
        point.setRotation(transform().rotation());
        RunManager::instance->playerRevivePoint = &point;
    }
    if (volume.compareTag("revive"))
        RunManager::instance->enableReviePanel();
}

} // namespace game::run
