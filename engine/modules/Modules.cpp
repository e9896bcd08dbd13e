#include "engine/modules/Modules.hpp"

#include "engine/anim/AnimModule.hpp"
#include "engine/content/ContentSystem.hpp"
#include "engine/core/frame/Engine.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/input/InputSystem.hpp"
#include "engine/kit/KitModule.hpp"
#include "engine/nav/NavModule.hpp"
#include "engine/pause/PauseSystem.hpp"
#include "engine/physics/PhysicsModule.hpp"
#include "engine/platform/EventPump.hpp"
#include "engine/platform/Screen.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/RenderSystem.hpp"
#include "engine/tween/TweenModule.hpp"
#include "engine/ui/UiModule.hpp"

namespace engine {

namespace {

// A press on a 3D object in an input script lands where the main camera sees it.
std::optional<glm::vec2> cameraPointOf(GameObject& object) {
    Camera* cam = Camera::main();
    if (!cam)
        return std::nullopt;
    glm::vec3 s = cam->worldToScreenPoint(object.transform().position());
    if (s.z <= cam->nearClipPlane || s.x < 0 || s.y < 0 || s.x > float(Screen::width()) ||
        s.y > float(Screen::height()))
        return std::nullopt;
    return glm::vec2(s);
}

} // namespace

void installModules(Engine& engine, const ModuleOptions& options) {
    // Input first: it is read by everything after it in a frame.
    installInputModule(engine, options.input);
    installPhysicsModule(engine);
    installNavModule(engine);
    installAnimModule(engine);
    installTweenModule(engine);
    installAudioModule(engine, options.audio);
    installUiModule(engine); // its locator of interface objects comes before the camera's
    const bool freshRender = !engine.subsystem<RenderSystem>();
    installRenderModule(engine, options.render);
    installAdModule(engine, options.ads);
    installKitModule(engine);
    installContentModule(engine);
    installPauseModule(engine);

    InputSystem* input = engine.subsystem<InputSystem>();
    RenderSystem* render = engine.subsystem<RenderSystem>();
    if (!input || !render || !freshRender)
        return;
    input->addLocator(cameraPointOf);
    // Both systems live as long as the engine; the window's pump only while it is open.
    input->setEventSource([render](std::vector<InputEvent>& out) {
        if (EventPump* events = render->events())
            events->poll(out);
    });
}

} // namespace engine
