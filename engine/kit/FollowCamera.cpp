/*
 * Places the camera at a followed point plus an offset and turns it towards a spot near that
 * point. lateUpdate eases towards that place each frame, but hands over to snap when the target
 * differs from the one last joined.
 */
#include "engine/kit/FollowCamera.hpp"

#include "engine/core/object/Transform.hpp"
#include "engine/services/Time.hpp"

#include <cmath>

namespace engine {

glm::vec3 FollowCamera::followedPoint() const {
    const Transform* t = target.get();
    if (!t)
        return transform().position() - offset;
    const glm::vec3 p = t->position();
    // Sorting the two corners per axis keeps the clamp defined even when boundsMin exceeds
    // boundsMax.
    return bounded ? glm::clamp(p, glm::min(boundsMin, boundsMax), glm::max(boundsMin, boundsMax))
                   : p;
}

void FollowCamera::snap() {
    if (!target)
        return;
    const glm::vec3 point = followedPoint();
    transform().setPosition(point + offset);
    if (lookAtTarget)
        transform().lookAt(point + lookOffset);
    following_ = target;
}

void FollowCamera::lateUpdate() {
    if (!target)
        return;
    if (following_ != target) {
        snap();
        return;
    }
    const glm::vec3 point = followedPoint();
    const glm::vec3 want = point + offset;
    const float dt = Time::deltaTime();
    glm::vec3 p = transform().position();
    // Exponential ease: the same path whatever the frame rate.
    const float k = smoothTime > 0 ? 1.0f - std::exp(-dt / smoothTime) : 1.0f;
    // With smoothTime 0.12, a frame of 0.12 s closes 1 - 1/e, about 63%, of the gap.
    p += (want - p) * k;
    transform().setPosition(p);
    if (lookAtTarget)
        transform().lookAt(point + lookOffset);
}

} // namespace engine
