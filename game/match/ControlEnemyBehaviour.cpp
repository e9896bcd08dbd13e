#include "game/match/ControlEnemyBehaviour.hpp"

#include "game/match/EnemyController.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/services/Time.hpp"

namespace game::match {

namespace {
constexpr float hurdleTurnRate = 3; // degrees per second of contact
} // namespace

void ControlEnemyBehaviour::onTriggerEnter(engine::Collider& other) {
    if (other.gameObject().compareTag("jump"))
        enemy->jump();
}

void ControlEnemyBehaviour::onTriggerStay(engine::Collider& other) {
    if (!other.gameObject().compareTag("hurdle"))
        return;
    // The axis is the hurdle's world position taken as a direction: a slight, uneven
    // turn that keeps a chaser from grinding along the obstacle.
    engine::Transform& body = enemy->transform();
    body.rotateAround(body.position(), other.gameObject().transform().position(),
                      hurdleTurnRate * engine::Time::deltaTime());
}

} // namespace game::match
