// PhysicsWorld: the physics subsystem. At every fixed step it brings bodies and colliders
// in line with their components and Transforms, steps the simulation once, writes the
// dynamic bodies back to their Transforms, and reports contacts and triggers (enter,
// stay, exit) in the colliders' creation order. Components register themselves while
// they are enabled; game code uses Rigidbody, the colliders and Physics, not this.
#pragma once

#include "engine/core/frame/Subsystem.hpp"
#include "engine/physics/Collision.hpp"
#include "engine/physics/CollisionLayers.hpp"
#include "engine/physics/Physics.hpp"

#include <glm/glm.hpp>

#include <cstddef>
#include <memory>
#include <vector>

namespace engine {

class Collider;
class Rigidbody;
class Rigidbody2D;

class PhysicsWorld final : public Subsystem {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;

    // The running engine's physics world, or nullptr when there is none.
    [[nodiscard]] static PhysicsWorld* current();

    void fixedStep(float dt) override;
    // Takes the scene's collision layers (settings.physics).
    void sceneBuilt(Scene& scene) override;

    // Registration, from the components' onEnable/onDisable. Removing a collider ends its
    // reports at once (exit to both sides).
    void add(Collider& collider);
    void remove(Collider& collider);
    void add(Rigidbody& body);
    void remove(Rigidbody& body);
    void add(Rigidbody2D& body);
    void remove(Rigidbody2D& body);

    // Brings every body and collider in line with its component and Transform now.
    // Ray casts do this themselves.
    void syncTransforms();
    bool raycast(const Ray& ray, RaycastHit& hit, float maxDistance);

    [[nodiscard]] glm::vec3 gravity() const { return gravity_; }
    void setGravity(glm::vec3 g);

    [[nodiscard]] const CollisionLayers& layers() const;
    // Colliders are filtered again from the next step on.
    void setLayers(CollisionLayers layers);

    // Counts, for tests and benchmarks.
    [[nodiscard]] std::size_t bodyCount() const;
    [[nodiscard]] std::size_t colliderCount() const;
    // Pairs touching after the last step.
    [[nodiscard]] std::size_t touchingPairCount() const;
    // Pairs Bullet's broadphase keeps (boxes overlapping, not filtered out).
    [[nodiscard]] std::size_t overlappingPairCount() const;
    // Read-only, for debug drawing: the contact points of the pairs touching after the
    // last step (world positions, normals from the second collider towards the first).
    [[nodiscard]] std::vector<ContactPoint> contactPoints() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    glm::vec3 gravity_{0, -9.81f, 0};
};

} // namespace engine
