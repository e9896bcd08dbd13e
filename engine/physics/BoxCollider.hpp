// BoxCollider: a box centred on `center`, aligned with its object's axes.
#pragma once

#include "engine/physics/Collider.hpp"

namespace engine {

class BoxCollider final : public Collider {
public:
    glm::vec3 size{1}; // edge lengths, local units

    [[nodiscard]] ColliderShape shape() const override;
};

} // namespace engine
