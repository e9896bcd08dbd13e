#include "engine/kit/FollowCamera.hpp"

#include "engine/core/Transform.hpp"
#include "engine/services/Time.hpp"

#include <cmath>

namespace engine {

void FollowCamera::snap() {
    Transform* t = target.get();
    if (!t)
        return;
    transform().setPosition(t->position() + offset);
    if (lookAtTarget)
        transform().lookAt(t->position() + lookOffset);
    following_ = target;
}

void FollowCamera::lateUpdate() {
    Transform* t = target.get();
    if (!t)
        return;
    if (following_ != target) {
        snap();
        return;
    }
    const glm::vec3 want = t->position() + offset;
    const float dt = Time::deltaTime();
    glm::vec3 p = transform().position();
    // Exponential ease: the same path whatever the frame rate.
    const float k = smoothTime > 0 ? 1.0f - std::exp(-dt / smoothTime) : 1.0f;
    p += (want - p) * k;
    transform().setPosition(p);
    if (lookAtTarget)
        transform().lookAt(t->position() + lookOffset);
}

} // namespace engine
