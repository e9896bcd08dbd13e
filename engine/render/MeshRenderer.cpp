#include "engine/render/MeshRenderer.hpp"

#include "engine/render/RenderSystem.hpp"

namespace engine {

template class Listed<MeshRenderer, RenderSystem>;

MeshRenderer::~MeshRenderer() {
    // A subclass's onDisable may not have reached ours.
    leave();
}

} // namespace engine
