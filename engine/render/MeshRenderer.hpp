// MeshRenderer: draws its object's primitive shape (see Mesh.hpp for the sizes) in one
// colour, lit by the scene's lights, casting and receiving shadows.
#pragma once

#include "engine/core/object/Component.hpp"
#include "engine/core/object/Listed.hpp"
#include "engine/render/Mesh.hpp"

#include <glm/glm.hpp>

namespace engine {

class RenderSystem;

// Listed with the engine's RenderSystem while enabled.
class MeshRenderer : public Listed<MeshRenderer, RenderSystem> {
public:
    MeshShape shape = MeshShape::Box;
    glm::vec4 color{1, 1, 1, 1}; // linear 0..1; alpha below 1 blends
    bool castShadows = true;
    bool receiveShadows = true;

    ~MeshRenderer() override;
};

extern template class Listed<MeshRenderer, RenderSystem>;

} // namespace engine
