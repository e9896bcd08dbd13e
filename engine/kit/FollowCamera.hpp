// FollowCamera: keeps its object (a camera) at an offset from a target and looking at
// it, eased towards the target's movement. Runs in lateUpdate, after everything has
// moved. A new target is joined at once, not flown to. Bounded, it follows the target's
// position clamped into a box, so near the edge of a level the view stops at the edge
// instead of showing what lies beyond; the camera keeps its direction.
#pragma once

#include "engine/core/object/Behaviour.hpp"

#include <glm/glm.hpp>

namespace engine {

class Transform;

class FollowCamera final : public Behaviour {
public:
    Ref<Transform> target;         // what to follow; set by code
    glm::vec3 offset{0, 9, -9};    // world units from the target, world axes
    glm::vec3 lookOffset{0, 1, 0}; // the point looked at, from the target
    float smoothTime = 0.12f;      // seconds to close most of a gap; 0: rigid
    bool lookAtTarget = true;
    bool bounded = false;   // follow the target's position clamped into the box below
    glm::vec3 boundsMin{0}; // world units
    glm::vec3 boundsMax{0}; // world units

    // The point followed: the target's position, clamped when bounded.
    [[nodiscard]] glm::vec3 followedPoint() const;

    // Moves to the target's pose at once.
    void snap();

    void lateUpdate() override;

private:
    Ref<Transform> following_;
};

} // namespace engine
