// Collider: the base of the shapes that take part in contacts, triggers and ray casts.
// A collider belongs to the nearest Rigidbody on its object or above it; without one it
// is level geometry, still or moved by its Transform (animated obstacles, carried
// objects). The object's scale scales the shape.
#pragma once

#include "engine/core/object/Component.hpp"
#include "engine/core/object/Listed.hpp"

#include <glm/glm.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class Rigidbody;

// Value names for scene files; the primary template is core's (FieldCodec.hpp), where
// enum fields are read and written.
template <class E> struct EnumNames;

enum class Axis { X = 0, Y = 1, Z = 2 };

template <> struct EnumNames<Axis> {
    static constexpr std::array<std::pair<std::string_view, Axis>, 3> values{{
        {"X", Axis::X},
        {"Y", Axis::Y},
        {"Z", Axis::Z},
    }};
};

// A collider's shape in its object's local units, before the object's scale.
struct ColliderShape {
    enum class Kind { Box, Sphere, Capsule, Cylinder, Plane, Cone };
    Kind kind = Kind::Box;
    glm::vec3 center{0};
    glm::vec3 size{1};   // Box: edges; Cylinder, Cone: extents (diameters across the axis,
                         // the height along it; a cone's tip points along +axis);
                         // Plane: the X and Z extents of a square at the centre's height
    float radius = 0.5f; // Sphere, Capsule
    float height = 2;    // Capsule: end to end, caps included
    Axis axis = Axis::Y; // Capsule, Cylinder, Cone

    bool operator==(const ColliderShape&) const = default;
};

class PhysicsWorld;

// Listed with the engine's PhysicsWorld while enabled.
class Collider : public Listed<Collider, PhysicsWorld> {
public:
    Collider();

    bool isTrigger = false;        // reports overlaps (onTrigger...) instead of blocking
    glm::vec3 center{0};           // offset of the shape from the object, local units
    float friction = 0.6f;         // 0 (ice) .. 1 and above
    float bounciness = 0;          // 0 (no bounce) .. 1 (keeps its speed)
    std::string layer = "Default"; // its collision layer (the scene's settings.physics)

    // The shape as the fields describe it now.
    [[nodiscard]] virtual ColliderShape shape() const = 0;
    // The Rigidbody this collider belongs to (nearest enabled one on its object or a
    // parent), or nullptr for level geometry.
    [[nodiscard]] Rigidbody* attachedRigidbody() const;
    // Creation order; reports of a fixed step are delivered in this order.
    [[nodiscard]] std::uint64_t order() const { return order_; }

    // World-space triangles approximating the shape at the Transform's current pose
    // (navigation baking, debug drawing). Appends to the vectors; indices count from
    // the vertices already there.
    void appendTriangles(std::vector<glm::vec3>& vertices,
                         std::vector<std::uint32_t>& indices) const;

    void onEnable() final;
    void onDisable() final;

protected:
    // Called each time the collider is enabled, before it joins the physics world.
    virtual void prepare() {}

private:
    friend class PhysicsWorld;
    std::uint64_t order_;
    int slot_ = -1; // the physics world's record, while registered
};

// World-space triangles of `shape` placed by `localToWorld` (the object's matrix, scale
// included). `segments` sets how round shapes are divided.
void appendShapeTriangles(const ColliderShape& shape, const glm::mat4& localToWorld,
                          std::vector<glm::vec3>& vertices, std::vector<std::uint32_t>& indices,
                          int segments = 16);

extern template class Listed<Collider, PhysicsWorld>;

} // namespace engine
