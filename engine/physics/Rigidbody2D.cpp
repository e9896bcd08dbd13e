#include "engine/physics/Rigidbody2D.hpp"

#include "engine/core/object/Transform.hpp"
#include "engine/physics/PhysicsWorld.hpp"

namespace engine {

glm::vec2 Rigidbody2D::position() const {
    return glm::vec2(transform().position());
}

void Rigidbody2D::movePosition(glm::vec2 p) {
    target_ = p;
}

void Rigidbody2D::onEnable() {
    if (PhysicsWorld* w = PhysicsWorld::current())
        w->add(*this);
}

void Rigidbody2D::onDisable() {
    if (PhysicsWorld* w = PhysicsWorld::current())
        w->remove(*this);
}

} // namespace engine
