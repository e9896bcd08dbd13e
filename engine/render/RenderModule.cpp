#include "engine/render/RenderModule.hpp"

#include "engine/core/Engine.hpp"
#include "engine/core/Reflection.hpp"
#include "engine/input/InputSystem.hpp"
#include "engine/modules/Modules.hpp"
#include "engine/platform/Screen.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Light.hpp"
#include "engine/render/MeshRenderer.hpp"
#include "engine/render/RenderSystem.hpp"

namespace engine {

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

void installRenderModule(Engine& engine, const ModuleOptions& options) {
    registerRenderTypes();
    if (engine.subsystem<RenderSystem>())
        return;
    engine.addSubsystem(std::make_unique<RenderSystem>(engine, options));
    // A press on a 3D object in an input script lands where the main camera sees it.
    if (InputSystem* input = engine.subsystem<InputSystem>())
        input->addLocator([](GameObject& object) -> std::optional<glm::vec2> {
            Camera* cam = Camera::main();
            if (!cam)
                return std::nullopt;
            glm::vec3 s = cam->worldToScreenPoint(object.transform().position());
            if (s.z <= cam->nearClipPlane || s.x < 0 || s.y < 0 || s.x > float(Screen::width()) ||
                s.y > float(Screen::height()))
                return std::nullopt;
            return glm::vec2(s);
        });
}

} // namespace engine
