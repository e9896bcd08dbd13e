#include "game/run/AddForce.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/Rigidbody.hpp"

namespace game::run {

namespace {
constexpr float kLifetime = 10;                          // seconds before it is removed
constexpr glm::vec3 kSpin = glm::vec3(0, 0, 1) * 100.0f; // world forward, default force mode
} // namespace

void AddForce::start() {
    engine::destroy(gameObject(), kLifetime);
    rb->addTorque(kSpin);
}

void AddForce::onTriggerEnter(engine::Collider& other) {
    if (other.gameObject().compareTag("revive"))
        engine::destroy(gameObject());
}

} // namespace game::run
