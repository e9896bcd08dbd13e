// MeshRenderer: draws its object's primitive shape (see Mesh.hpp for the sizes) in one
// colour, lit by the scene's lights, casting and receiving shadows.
#pragma once

#include "engine/core/object/Component.hpp"
#include "engine/render/Mesh.hpp"

#include <glm/glm.hpp>

namespace engine {

class MeshRenderer : public Component {
public:
    MeshShape shape = MeshShape::Box;
    glm::vec4 color{1, 1, 1, 1}; // linear 0..1; alpha below 1 blends
    bool castShadows = true;
    bool receiveShadows = true;

    // Registered with the engine's RenderSystem while enabled.
    void onEnable() override;
    void onDisable() override;
    ~MeshRenderer() override;
};

} // namespace engine
