// CapsuleCollider: a cylinder with round caps along one axis of its object — the usual
// shape of a character.
#pragma once

#include "engine/physics/Collider.hpp"

namespace engine {

class CapsuleCollider final : public Collider {
public:
    float radius = 0.5f;      // local units
    float height = 2;         // end to end, caps included; at least 2 × radius
    Axis direction = Axis::Y; // the capsule's long axis

    [[nodiscard]] ColliderShape shape() const override;
};

} // namespace engine
