// Physics: queries against the colliders of the running engine's physics world.
#pragma once

#include "engine/core/base/Ray.hpp"
#include "engine/core/base/Ref.hpp"

#include <glm/glm.hpp>

#include <limits>

namespace engine {

class Collider;
class GameObject;
class Rigidbody;
class Transform;

struct RaycastHit {
    Ref<Collider> collider;     // the collider hit
    Ref<GameObject> gameObject; // its object
    Ref<Rigidbody> rigidbody;   // its body, if it has one
    glm::vec3 point{0};         // world position of the hit
    glm::vec3 normal{0};        // surface normal there, world
    float distance = 0;         // from the ray's origin, world units

    [[nodiscard]] Transform* transform() const;
};

class Physics {
public:
    static constexpr float infinity = std::numeric_limits<float>::infinity();

    // The nearest collider along the ray within `maxDistance` (world units; unlimited by
    // default), at every collider's current pose, triggers included. Fills `hit` and
    // returns true when something is hit.
    static bool raycast(const Ray& ray, RaycastHit& hit, float maxDistance = infinity);
    static bool raycast(glm::vec3 origin, glm::vec3 direction, RaycastHit& hit,
                        float maxDistance = infinity);

    // World gravity, world units/s² (default (0, -9.81, 0)).
    [[nodiscard]] static glm::vec3 gravity();
    static void setGravity(glm::vec3 g);
};

} // namespace engine
