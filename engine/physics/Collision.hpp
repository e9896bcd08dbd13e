// Collision: what onCollisionEnter/Exit hear about the other side of a contact.
#pragma once

#include "engine/core/base/Ref.hpp"

#include <glm/glm.hpp>

#include <vector>

namespace engine {

class GameObject;
class Collider;
class Rigidbody;

struct ContactPoint {
    glm::vec3 point{0};   // world position
    glm::vec3 normal{0};  // world direction from the other collider towards this one
    float separation = 0; // world units; negative while the shapes overlap
};

struct Collision {
    Ref<GameObject> gameObject;         // the other collider's object
    Ref<Collider> collider;             // the other collider
    Ref<Rigidbody> rigidbody;           // the other collider's body, if it has one
    Ref<Collider> thisCollider;         // the receiving side's collider of this pair
    std::vector<ContactPoint> contacts; // empty in onCollisionExit
    glm::vec3 relativeVelocity{0};      // this side's velocity minus the other's, world units/s

    [[nodiscard]] std::size_t contactCount() const { return contacts.size(); }
    // The i-th contact; throws std::out_of_range past the end.
    [[nodiscard]] const ContactPoint& getContact(std::size_t i) const { return contacts.at(i); }
};

} // namespace engine
