#include "game/run/GateRotation.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/services/Time.hpp"

namespace game::run {

namespace {
constexpr float kTurnRate = -30; // degrees per second for each runner inside
} // namespace

void GateRotation::onTriggerStay(engine::Collider& other) {
    if (!other.gameObject().compareTag("Player"))
        return;
    // Physics reports run with the fixed step as deltaTime.
    transform().rotate(glm::vec3(0, 1, 0), kTurnRate * engine::Time::deltaTime(),
                       engine::Space::Self);
}

} // namespace game::run
