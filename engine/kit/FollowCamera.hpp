// FollowCamera: keeps its object (a camera) at an offset from a target and looking at
// it, eased towards the target's movement. Runs in lateUpdate, after everything has
// moved. A new target is joined at once, not flown to.
#pragma once

#include "engine/core/Behaviour.hpp"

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

    // Moves to the target's pose at once.
    void snap();

    void lateUpdate() override;

private:
    Ref<Transform> following_;
};

} // namespace engine
