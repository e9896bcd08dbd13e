// RenderSettings: the scene-wide look — ambient light, sky colours, shadow reach and
// fog. Read from a scene file's "settings": {"render": {...}} when the scene loads
// (keys as the fields below), back to the defaults for a scene without them. Each
// engine's render system keeps its own.
#pragma once

#include <glm/glm.hpp>

namespace engine {

struct RenderSettingsData {
    glm::vec3 ambientLight{0.42f, 0.45f, 0.52f}; // added to every lit surface
    glm::vec3 skyColor{0.36f, 0.62f, 0.92f};     // the sky overhead
    glm::vec3 horizonColor{0.78f, 0.88f, 0.97f}; // the sky at the horizon
    glm::vec3 groundColor{0.40f, 0.38f, 0.36f};  // below the horizon
    float shadowDistance = 40;                   // world units from the camera
    bool fog = false;
    glm::vec3 fogColor{0.78f, 0.88f, 0.97f};
    float fogDensity = 0.01f; // per world unit (exponential squared)
};

class RenderSettings {
public:
    // The running engine's settings; the defaults when it draws nothing.
    [[nodiscard]] static const RenderSettingsData& current();
};

} // namespace engine
