/*
 * Describes the capsule as a shape, raising a height under 2 × radius: radius 0.5 with height 0.6
 * gives 1.
 */
#include "engine/physics/CapsuleCollider.hpp"

#include <algorithm>

namespace engine {

ColliderShape CapsuleCollider::shape() const {
    return ColliderShape{.kind = ColliderShape::Kind::Capsule,
                         .center = center,
                         .radius = radius,
                         .height = std::max(height, 2 * radius),
                         .axis = direction};
}

} // namespace engine
