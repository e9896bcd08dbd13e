// SphereCollider: a ball centred on `center`; the largest axis of the object's scale
// scales its radius.
#pragma once

#include "engine/physics/Collider.hpp"

namespace engine {

class SphereCollider final : public Collider {
public:
    float radius = 0.5f; // local units

    [[nodiscard]] ColliderShape shape() const override;
};

} // namespace engine
