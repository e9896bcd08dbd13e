// MeshCollider: still level geometry in the form of its object's drawn primitive. With
// `shape` "auto" it takes the primitive from the object's MeshRenderer when it is
// enabled, and is a box when there is none. The primitives have the drawn meshes' sizes
// around the object's origin, before its scale: a 1-unit box, a sphere of diameter 1, a
// capsule and a cylinder of diameter 1 and height 2, a 10 × 10 plane facing up, a cone of
// base diameter 1 and height 1; `size` stretches them.
#pragma once

#include "engine/physics/Collider.hpp"

namespace engine {

enum class MeshColliderShape { Auto, Box, Plane, Sphere, Cylinder, Capsule, Cone };

template <> struct EnumNames<MeshColliderShape> {
    static constexpr std::array<std::pair<std::string_view, MeshColliderShape>, 7> values{{
        {"auto", MeshColliderShape::Auto},
        {"box", MeshColliderShape::Box},
        {"plane", MeshColliderShape::Plane},
        {"sphere", MeshColliderShape::Sphere},
        {"cylinder", MeshColliderShape::Cylinder},
        {"capsule", MeshColliderShape::Capsule},
        {"cone", MeshColliderShape::Cone},
    }};
};

class MeshCollider final : public Collider {
public:
    // Scene field "shape": "auto", "box", "plane", "sphere", "cylinder", "capsule", "cone".
    MeshColliderShape meshShape = MeshColliderShape::Auto;
    glm::vec3 size{1}; // factors on the primitive's extents

    [[nodiscard]] ColliderShape shape() const override;
    // The primitive "auto" resolves to on this object now.
    [[nodiscard]] MeshColliderShape resolvedShape() const;

protected:
    void prepare() override { renderedShape_ = resolvedShape(); }

private:
    MeshColliderShape renderedShape_ = MeshColliderShape::Box; // "auto" when last enabled
};

} // namespace engine
