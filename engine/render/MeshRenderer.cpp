#include "engine/render/MeshRenderer.hpp"

#include <algorithm>

namespace engine {

namespace {
std::vector<MeshRenderer*>& registry() {
    static std::vector<MeshRenderer*> r;
    return r;
}
void forget(MeshRenderer* m) {
    auto& r = registry();
    r.erase(std::remove(r.begin(), r.end(), m), r.end());
}
} // namespace

void MeshRenderer::onEnable() {
    forget(this);
    registry().push_back(this);
}
void MeshRenderer::onDisable() {
    forget(this);
}
MeshRenderer::~MeshRenderer() {
    forget(this);
}

const std::vector<MeshRenderer*>& MeshRenderer::enabledRenderers() {
    return registry();
}

} // namespace engine
