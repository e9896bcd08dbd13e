/*
 * Turns the chosen primitive and its size factors into the ColliderShape that the physics world
 * asks for at every sync. The walk over components runs once per enabling, through prepare(), and
 * shape() then reads the stored result, so a renderer's later change waits for the next enabling.
 */
#include "engine/physics/MeshCollider.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Reflection.hpp"

#include <algorithm>

namespace engine {

MeshColliderShape MeshCollider::resolvedShape() const {
    if (meshShape != MeshColliderShape::Auto)
        return meshShape;
    // The drawing module is not ours to include: read its "shape" field by name.
    for (const auto& c : gameObject().components()) {
        const TypeInfo* type = c->typeInfo();
        if (!type || type->name != "MeshRenderer")
            continue;
        const FieldInfo* f = type->findField("shape");
        if (!f || !f->save)
            break;
        Json v = f->save(c.get());
        // A value that is not a string, is unknown or is "auto" falls through to Box, so the
        // result is never Auto.
        if (v.is_string())
            for (const auto& [name, value] : EnumNames<MeshColliderShape>::values)
                if (name == v.get<std::string>() && value != MeshColliderShape::Auto)
                    return value;
        break;
    }
    return MeshColliderShape::Box;
}

ColliderShape MeshCollider::shape() const {
    ColliderShape s;
    s.center = center;
    switch (meshShape == MeshColliderShape::Auto ? renderedShape_ : meshShape) {
    case MeshColliderShape::Auto:
    case MeshColliderShape::Box:
        s.kind = ColliderShape::Kind::Box;
        s.size = size;
        break;
    case MeshColliderShape::Plane:
        s.kind = ColliderShape::Kind::Plane;
        // The drawn plane is 10 units wide: size (2, 1, 3) gives 20 by 30.
        s.size = size * 10.0f;
        break;
    case MeshColliderShape::Sphere:
        s.kind = ColliderShape::Kind::Sphere;
        s.radius = 0.5f * std::max(size.x, std::max(size.y, size.z));
        break;
    case MeshColliderShape::Cylinder:
        s.kind = ColliderShape::Kind::Cylinder;
        s.size = size * glm::vec3(1, 2, 1);
        break;
    case MeshColliderShape::Capsule:
        s.kind = ColliderShape::Kind::Capsule;
        s.radius = 0.5f * std::max(size.x, size.z);
        // A capsule is never shorter than its two caps: size (2, 0.5, 2) has radius 1, so height 1
        // is raised to 2, a ball.
        s.height = std::max(2 * size.y, 2 * s.radius);
        break;
    case MeshColliderShape::Cone:
        s.kind = ColliderShape::Kind::Cone;
        s.size = size;
        break;
    }
    return s;
}

} // namespace engine
