// MeshRenderer: draws its object's primitive shape (see Mesh.hpp for the sizes) in one
// colour, lit by the scene's lights, casting and receiving shadows.
#pragma once

#include "engine/core/Component.hpp"
#include "engine/render/Mesh.hpp"

#include <glm/glm.hpp>

#include <vector>

namespace engine {

class MeshRenderer : public Component {
public:
    MeshShape shape = MeshShape::Box;
    glm::vec4 color{1, 1, 1, 1}; // linear 0..1; alpha below 1 blends
    bool castShadows = true;
    bool receiveShadows = true;

    void onEnable() override;
    void onDisable() override;
    ~MeshRenderer() override;

    // Every MeshRenderer that is enabled on an active object, in the order enabled.
    [[nodiscard]] static const std::vector<MeshRenderer*>& enabledRenderers();
};

} // namespace engine
