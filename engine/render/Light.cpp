#include "engine/render/Light.hpp"

#include "engine/core/object/Transform.hpp"
#include "engine/render/RenderSystem.hpp"

namespace engine {

// Normalizes the forward axis, so (0, 0, 2) becomes (0, 0, 1).
glm::vec3 Light::direction() const {
    glm::vec3 f = transform().forward();
    float len = glm::length(f);
    // A zero-length axis has no direction and dividing by it would give NaN, so the light then
    // shines straight down. A NaN length also fails the test and takes this fallback.
    return len > 0 ? f / len : glm::vec3(0, -1, 0);
}

template class Listed<Light, RenderSystem>;

Light::~Light() {
    // A subclass's onDisable may not have reached ours.
    leave();
}

} // namespace engine
