/*
 * Hands the box's centre and edge lengths on as a shape.
 */
#include "engine/physics/BoxCollider.hpp"

namespace engine {

ColliderShape BoxCollider::shape() const {
    return ColliderShape{.kind = ColliderShape::Kind::Box, .center = center, .size = size};
}

} // namespace engine
