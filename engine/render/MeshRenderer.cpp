#include "engine/render/MeshRenderer.hpp"

#include "engine/render/RenderSystem.hpp"

namespace engine {

void MeshRenderer::onEnable() {
    if (RenderSystem* r = RenderSystem::current())
        r->add(*this);
}
void MeshRenderer::onDisable() {
    if (RenderSystem* r = RenderSystem::current())
        r->remove(*this);
}
MeshRenderer::~MeshRenderer() {
    // A subclass's onDisable may not have reached ours.
    if (RenderSystem* r = RenderSystem::current())
        r->remove(*this);
}

} // namespace engine
