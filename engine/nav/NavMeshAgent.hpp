// NavMeshAgent: moves its object over the scene's navigation mesh towards a destination,
// steering round other agents, and turns it to face its motion. Agents advance once a
// frame (after update); a path is found at once, so remainingDistance is right in the
// frame setDestination is called. While enabled, the agent drives its object's
// Rigidbody kinematically; disabled, the body is dynamic again and the agent leaves the
// crowd where it is; enabled again, it rejoins where its object stands.
#pragma once

#include "engine/core/object/Component.hpp"
#include "engine/core/object/Listed.hpp"

#include <glm/glm.hpp>

#include <optional>

namespace engine {

class NavigationSystem;

// Listed with the engine's NavigationSystem while enabled.
class NavMeshAgent final : public Listed<NavMeshAgent, NavigationSystem> {
public:
    float speed = 3.5f;         // top speed, world units per second
    float acceleration = 8;     // world units per second²
    float angularSpeed = 120;   // turning, degrees per second
    float stoppingDistance = 0; // arrives this far from the destination, world units
    float radius = 0.5f;        // world units; avoidance keeps centres 1.2 radii apart, and
                                // a crowd pressing together 1.8, so colliders of this radius
                                // can touch
    float height = 2;           // world units
    float baseOffset = 0;       // height of the object's origin above the agent's feet
    bool updateRotation = true; // turns the object to face its motion

    // Finds a path to the point of the mesh nearest `target` and follows it (unless
    // stopped). Returns whether a path was found. On a disabled agent or one off the
    // mesh it does nothing and warns once.
    bool setDestination(glm::vec3 target);
    // The destination on the mesh; the object's position when none was set.
    [[nodiscard]] glm::vec3 destination() const;
    // Along the path to the destination, world units; 0 without a destination. At
    // arrival it is at most stoppingDistance.
    [[nodiscard]] float remainingDistance() const;
    [[nodiscard]] bool hasPath() const { return hasPath_; }
    // Paths are found at once; never pending.
    [[nodiscard]] bool pathPending() const { return false; }

    // A stopped agent keeps its path but does not move; setDestination keeps it stopped.
    // On a disabled or off-mesh agent these do nothing and warn once.
    void stop();
    void resume();
    [[nodiscard]] bool isStopped() const { return stopped_; }
    void setIsStopped(bool stopped);

    // World units per second, as the agent moved in its last advance.
    [[nodiscard]] glm::vec3 velocity() const { return velocity_; }
    // In the crowd on a navigation mesh.
    [[nodiscard]] bool isOnNavMesh() const { return onMesh_; }
    // Puts the agent (and its object) at the mesh point nearest `position`, dropping its
    // path. Returns false (and leaves it) when the mesh is not near.
    bool warp(glm::vec3 position);

private:
    friend class NavigationSystem;
    // Warns (once per agent) that `operation` did nothing; returns false.
    bool refuse(const char* operation) const;

    glm::vec3 destination_{0};
    std::optional<glm::vec3> pendingDestination_; // asked before the mesh was baked
    glm::vec3 velocity_{0};
    mutable float remaining_ = 0;
    mutable bool remainingFresh_ = false;
    bool hasPath_ = false;
    bool arrived_ = false;
    bool stopped_ = false;
    bool onMesh_ = false;
    mutable bool warned_ = false;
    int slot_ = -1; // the navigation system's record, while enabled
};

extern template class Listed<NavMeshAgent, NavigationSystem>;

} // namespace engine
