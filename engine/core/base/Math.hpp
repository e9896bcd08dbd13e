// Rotation helpers shared by transforms and scene files: Euler angles in degrees, applied
// Z first, then X, then Y (so yaw is outermost).
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

[[nodiscard]] glm::quat eulerToQuat(glm::vec3 degrees);
// Angles in [0, 360).
[[nodiscard]] glm::vec3 quatToEuler(glm::quat q);
// Rotation of `degrees` about `axis` (need not be unit length; zero gives identity).
[[nodiscard]] glm::quat angleAxis(float degrees, glm::vec3 axis);

} // namespace engine
