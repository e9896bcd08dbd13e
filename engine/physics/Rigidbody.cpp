/*
 * Turns Rigidbody calls and scene data into state that the physics world picks up at a fixed step.
 * Constraints are read from JSON and written back by name. Forces and torques either change the
 * velocities at once or gather in private fields, depending on the mode. Both paths first check
 * isMovedByTransform, so a kinematic or driven body gathers nothing.
 */
#include "engine/physics/Rigidbody.hpp"

#include "engine/core/object/LoadContext.hpp"
#include "engine/physics/PhysicsFields.hpp"
#include "engine/physics/PhysicsWorld.hpp"

#include <algorithm>

namespace engine {

// Pairs with the extern template declaration in the header, so the Listed code is instantiated
// once, here, where PhysicsWorld is a complete type.
template class Listed<Rigidbody, PhysicsWorld>;

std::string FieldCodec<RigidbodyConstraints>::read(RigidbodyConstraints& v, const Json& j,
                                                   LoadContext& ctx) {
    auto byName = [&](const Json& name, RigidbodyConstraints& out) -> std::string {
        if (!name.is_string())
            return ctx.fail(detail::typeError("a constraint name", name));
        for (const auto& [n, value] : EnumNames<RigidbodyConstraints>::values)
            if (n == name.get<std::string>()) {
                out = value;
                return {};
            }
        std::string names;
        for (const auto& [n, value] : EnumNames<RigidbodyConstraints>::values)
            names += (names.empty() ? "" : ", ") + std::string(n);
        return ctx.fail("unknown constraint \"" + name.get<std::string>() + "\" (one of " + names +
                        ")");
    };
    if (j.is_number_integer()) {
        // Bits outside the six axis flags are dropped: 130 & 126 leaves 2, FreezePositionX.
        v = RigidbodyConstraints(j.get<unsigned>()) & RigidbodyConstraints::FreezeAll;
        return {};
    }
    if (j.is_string())
        return byName(j, v);
    if (j.is_array()) {
        // Gathered apart from v, so a bad entry leaves v unchanged. An empty list gives None, and
        // repeated names do no harm.
        RigidbodyConstraints all = RigidbodyConstraints::None;
        for (const auto& e : j) {
            RigidbodyConstraints one{};
            if (auto err = byName(e, one); !err.empty())
                return err;
            all = all | one;
        }
        v = all;
        return {};
    }
    return ctx.fail(detail::typeError("a constraint name or a list of them", j));
}

Json FieldCodec<RigidbodyConstraints>::write(const RigidbodyConstraints& v) {
    // An exact match wins, so a combined value that has its own name is written as one string, not
    // a list.
    for (const auto& [n, value] : EnumNames<RigidbodyConstraints>::values)
        if (value == v)
            return std::string(n);
    Json list = Json::array();
    for (const auto& [n, value] : EnumNames<RigidbodyConstraints>::values) {
        unsigned bits = unsigned(value);
        // Keeps single-bit flags only: 16 & 15 is 0, but FreezeRotation (112 & 111 = 96) is
        // skipped because its axes are listed one by one.
        if ((bits & (bits - 1)) == 0 && bits != 0 && hasAll(v, value))
            list.push_back(std::string(n));
    }
    return list;
}

bool Rigidbody::freezeRotation() const {
    return hasAll(constraints, RigidbodyConstraints::FreezeRotation);
}

// Turning it off clears all three rotation axes, even if only one was frozen.
void Rigidbody::setFreezeRotation(bool on) {
    constraints = on ? constraints | RigidbodyConstraints::FreezeRotation
                     : constraints & ~RigidbodyConstraints::FreezeRotation;
}

glm::vec3 Rigidbody::linearMask() const {
    return {hasAll(constraints, RigidbodyConstraints::FreezePositionX) ? 0.0f : 1.0f,
            hasAll(constraints, RigidbodyConstraints::FreezePositionY) ? 0.0f : 1.0f,
            hasAll(constraints, RigidbodyConstraints::FreezePositionZ) ? 0.0f : 1.0f};
}

glm::vec3 Rigidbody::angularMask() const {
    return {hasAll(constraints, RigidbodyConstraints::FreezeRotationX) ? 0.0f : 1.0f,
            hasAll(constraints, RigidbodyConstraints::FreezeRotationY) ? 0.0f : 1.0f,
            hasAll(constraints, RigidbodyConstraints::FreezeRotationZ) ? 0.0f : 1.0f};
}

void Rigidbody::addForce(glm::vec3 f, ForceMode mode) {
    if (isMovedByTransform())
        return;
    // The floor keeps the impulse division finite when mass is zero or negative.
    const float m = std::max(mass, 1e-4f);
    switch (mode) {
    case ForceMode::Force:
        force_ += f;
        break;
    case ForceMode::Acceleration:
        // Scaled by mass so that the later division by mass cancels out.
        force_ += f * m;
        break;
    case ForceMode::Impulse:
        // Velocity changes right here, so frozen axes must be masked now. An impulse of 10 on mass
        // 2 adds 5.
        velocity += linearMask() * (f / m);
        break;
    case ForceMode::VelocityChange:
        velocity += linearMask() * f;
        break;
    }
}

void Rigidbody::addTorque(glm::vec3 t, ForceMode mode) {
    if (isMovedByTransform())
        return;
    switch (mode) {
    case ForceMode::Force:
        torque_ += t;
        break;
    case ForceMode::Acceleration:
        // Kept apart from torque_ because, unlike mass, the inertia is not at hand here to scale
        // it.
        torqueAcceleration_ += t;
        break;
    case ForceMode::Impulse:
        angularImpulse_ += t; // needs the inertia: the world applies it
        break;
    case ForceMode::VelocityChange:
        angularVelocity += angularMask() * t;
        break;
    }
}

void Rigidbody::movePosition(glm::vec3 p) {
    // A second call before the step replaces the first target.
    movePosition_ = p;
}
void Rigidbody::moveRotation(glm::quat q) {
    moveRotation_ = glm::normalize(q);
}

void Rigidbody::setDriven(bool on) {
    // Repeating the current state must not wipe the velocities and gathered forces.
    if (driven_ == on)
        return;
    driven_ = on;
    // Either way the body starts from rest: an agent's motion is not momentum.
    velocity = glm::vec3(0);
    angularVelocity = glm::vec3(0);
    force_ = torque_ = torqueAcceleration_ = angularImpulse_ = glm::vec3(0);
}

} // namespace engine
