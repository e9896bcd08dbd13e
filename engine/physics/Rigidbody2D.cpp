/*
 * Reads position straight from the object's transform; a requested move is only stored, the latest
 * replacing any earlier one.
 */
#include "engine/physics/Rigidbody2D.hpp"

#include "engine/core/object/Transform.hpp"
#include "engine/physics/PhysicsWorld.hpp"

namespace engine {

template class Listed<Rigidbody2D, PhysicsWorld>;

glm::vec2 Rigidbody2D::position() const {
    return glm::vec2(transform().position());
}

void Rigidbody2D::movePosition(glm::vec2 p) {
    target_ = p;
}

} // namespace engine
