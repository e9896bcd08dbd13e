/*
 * Hands out the centre and radius unscaled, in the object's local units.
 */
#include "engine/physics/SphereCollider.hpp"

namespace engine {

ColliderShape SphereCollider::shape() const {
    return ColliderShape{.kind = ColliderShape::Kind::Sphere, .center = center, .radius = radius};
}

} // namespace engine
