/*
 * Describes the drawing components to the reflection registry and attaches a RenderSystem to an
 * engine. Installing does both, while registerRenderTypes on its own touches no engine, window or
 * GL state.
 */
#include "engine/render/RenderModule.hpp"

#include "engine/core/frame/Engine.hpp"
#include "engine/core/object/Reflection.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Light.hpp"
#include "engine/render/MeshRenderer.hpp"
#include "engine/render/RenderSystem.hpp"

namespace engine {

// Each entry pairs a string key with a member pointer. A member can be renamed freely here, but
// changing a string changes the key under which the registry knows the type or field.
void registerRenderTypes() {
    auto& r = Registry::instance();
    r.add<MeshRenderer>("MeshRenderer")
        .field("shape", &MeshRenderer::shape)
        .field("color", &MeshRenderer::color)
        .field("castShadows", &MeshRenderer::castShadows)
        .field("receiveShadows", &MeshRenderer::receiveShadows);
    r.add<Camera>("Camera")
        .field("fieldOfView", &Camera::fieldOfView)
        .field("nearClipPlane", &Camera::nearClipPlane)
        .field("farClipPlane", &Camera::farClipPlane)
        .field("depth", &Camera::depth)
        .field("clearFlags", &Camera::clearFlags)
        .field("backgroundColor", &Camera::backgroundColor)
        .field("orthographic", &Camera::orthographic)
        .field("orthographicSize", &Camera::orthographicSize)
        .field("rect", &Camera::rect);
    r.add<Light>("Light")
        .field("color", &Light::color)
        .field("intensity", &Light::intensity)
        .field("shadows", &Light::shadows)
        .field("shadowStrength", &Light::shadowStrength);
}

void installRenderModule(Engine& engine, const RenderOptions& options) {
    registerRenderTypes();
    // A second install on the same engine keeps the RenderSystem it has, and the new options are
    // ignored.
    if (engine.subsystem<RenderSystem>())
        return;
    engine.addSubsystem(std::make_unique<RenderSystem>(engine, options));
}

} // namespace engine
