// Rigidbody: puts its object under the physics simulation. The colliders on the object,
// and on its children that have no body of their own, make up the body's shape. The
// fields are read by the physics world before every fixed step and written back after it.
#pragma once

#include "engine/core/object/Component.hpp"
#include "engine/core/object/Listed.hpp"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace engine {

// Value names for scene files; the primary template is core's (FieldCodec.hpp), where
// enum fields are read and written.
template <class E> struct EnumNames;

// How addForce and addTorque change the body's motion.
enum class ForceMode {
    Force,          // velocity changes by f × fixed step ÷ mass over the next fixed step
    Acceleration,   // velocity changes by f × fixed step over the next fixed step (mass ignored)
    Impulse,        // velocity changes by f ÷ mass at once
    VelocityChange, // velocity changes by f at once (mass ignored)
};

template <> struct EnumNames<ForceMode> {
    static constexpr std::array<std::pair<std::string_view, ForceMode>, 4> values{{
        {"Force", ForceMode::Force},
        {"Acceleration", ForceMode::Acceleration},
        {"Impulse", ForceMode::Impulse},
        {"VelocityChange", ForceMode::VelocityChange},
    }};
};

// Axes along and about which the simulation may not move the body (world axes). Flags
// combine with |; scene files give one name, a list of names or the number (the codec is
// in PhysicsFields.hpp).
enum class RigidbodyConstraints : unsigned {
    None = 0,
    FreezePositionX = 1u << 1,
    FreezePositionY = 1u << 2,
    FreezePositionZ = 1u << 3,
    FreezeRotationX = 1u << 4,
    FreezeRotationY = 1u << 5,
    FreezeRotationZ = 1u << 6,
    FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ,
    FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
    FreezeAll = FreezePosition | FreezeRotation,
};

[[nodiscard]] constexpr RigidbodyConstraints operator|(RigidbodyConstraints a,
                                                       RigidbodyConstraints b) {
    return RigidbodyConstraints(unsigned(a) | unsigned(b));
}
[[nodiscard]] constexpr RigidbodyConstraints operator&(RigidbodyConstraints a,
                                                       RigidbodyConstraints b) {
    return RigidbodyConstraints(unsigned(a) & unsigned(b));
}
[[nodiscard]] constexpr RigidbodyConstraints operator~(RigidbodyConstraints a) {
    return RigidbodyConstraints(~unsigned(a) & unsigned(RigidbodyConstraints::FreezeAll));
}
// Whether every flag of `flags` is set in `c`.
[[nodiscard]] constexpr bool hasAll(RigidbodyConstraints c, RigidbodyConstraints flags) {
    return (unsigned(c) & unsigned(flags)) == unsigned(flags);
}

class PhysicsWorld;

// Listed with the engine's PhysicsWorld while enabled.
class Rigidbody final : public Listed<Rigidbody, PhysicsWorld> {
public:
    float mass = 1;            // kilograms; at least 1e-4
    float drag = 0;            // linear damping, fraction of velocity lost per second (0..1)
    float angularDrag = 0.05f; // angular damping, fraction per second (0..1)
    bool useGravity = true;    // gravity (9.81 world units/s² down) acts on the body
    bool isKinematic = false;  // moved only by its Transform; pushes others, never pushed
    RigidbodyConstraints constraints = RigidbodyConstraints::None;
    glm::vec3 velocity{0};        // world units per second
    glm::vec3 angularVelocity{0}; // radians per second, world axes

    // All three rotation axes frozen (the other flags are kept when it changes).
    [[nodiscard]] bool freezeRotation() const;
    void setFreezeRotation(bool on);

    // Adds a force in world space (see ForceMode for what each mode does). Kinematic and
    // agent-driven bodies ignore forces. Frozen axes take no part.
    void addForce(glm::vec3 force, ForceMode mode = ForceMode::Force);
    // Adds a torque in world space, in the same modes (inertia in place of mass).
    void addTorque(glm::vec3 torque, ForceMode mode = ForceMode::Force);

    // Moves the body to a world position / rotation at the next fixed step. A kinematic
    // body sweeps there (it pushes what is in the way); a dynamic one is placed there.
    void movePosition(glm::vec3 position);
    void moveRotation(glm::quat rotation);

    // While driven, the body follows its Transform as a kinematic body does, whatever
    // isKinematic says; when the drive ends it is dynamic again (at rest) unless
    // isKinematic. Navigation agents drive their object's body this way.
    void setDriven(bool on);
    [[nodiscard]] bool isDriven() const { return driven_; }
    // Kinematic by its own flag or because something drives it.
    [[nodiscard]] bool isMovedByTransform() const { return isKinematic || driven_; }

    // Force and torque gathered for the next fixed step (newtons, newton-metres).
    [[nodiscard]] glm::vec3 pendingForce() const { return force_; }
    [[nodiscard]] glm::vec3 pendingTorque() const { return torque_; }

private:
    friend class PhysicsWorld;
    [[nodiscard]] glm::vec3 linearMask() const;
    [[nodiscard]] glm::vec3 angularMask() const;

    glm::vec3 force_{0};
    glm::vec3 torque_{0};
    glm::vec3 torqueAcceleration_{0}; // torque modes that ignore inertia
    glm::vec3 angularImpulse_{0};     // applied through the inverse inertia at the next step
    std::optional<glm::vec3> movePosition_;
    std::optional<glm::quat> moveRotation_;
    bool driven_ = false;
    int slot_ = -1; // the physics world's record, while registered
};

extern template class Listed<Rigidbody, PhysicsWorld>;

} // namespace engine
