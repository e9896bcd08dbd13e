// Ray: a half-line in world space, for ray casts and the camera's screen-point rays.
#pragma once

#include <glm/glm.hpp>

namespace engine {

struct Ray {
    glm::vec3 origin{0};
    glm::vec3 direction{0, 0, 1}; // need not be unit length; casts normalise it

    // The point `distance` world units along the (normalised) direction.
    [[nodiscard]] glm::vec3 getPoint(float distance) const {
        float len = glm::length(direction);
        return len > 0 ? origin + direction * (distance / len) : origin;
    }
};

} // namespace engine
