#include "engine/modules/Modules.hpp"

#include "engine/core/Engine.hpp"

// Each module is compiled in when its folder exists; the build defines FUSETAG_HAS_<M>.
#if FUSETAG_HAS_PHYSICS
#include "engine/physics/PhysicsModule.hpp"
#endif
#if FUSETAG_HAS_NAV
#include "engine/nav/NavModule.hpp"
#endif
#if FUSETAG_HAS_ANIM
#include "engine/anim/AnimModule.hpp"
#endif
#if FUSETAG_HAS_RENDER
#include "engine/render/RenderModule.hpp"
#endif
#if FUSETAG_HAS_UI
#include "engine/ui/UiModule.hpp"
#endif
#if FUSETAG_HAS_INPUT
#include "engine/input/InputModule.hpp"
#endif
#if FUSETAG_HAS_AUDIO
#include "engine/audio/AudioModule.hpp"
#endif
#if FUSETAG_HAS_TWEEN
#include "engine/tween/TweenModule.hpp"
#endif
#if FUSETAG_HAS_ADSERVICE
#include "engine/adservice/AdModule.hpp"
#endif
#if FUSETAG_HAS_KIT
#include "engine/kit/KitModule.hpp"
#endif

namespace engine {

void installModules(Engine& engine, const ModuleOptions& options) {
    // Input first: it is read by everything after it in a frame.
#if FUSETAG_HAS_INPUT
    installInputModule(engine, options);
#endif
#if FUSETAG_HAS_PHYSICS
    installPhysicsModule(engine, options);
#endif
#if FUSETAG_HAS_NAV
    installNavModule(engine, options);
#endif
#if FUSETAG_HAS_ANIM
    installAnimModule(engine, options);
#endif
#if FUSETAG_HAS_TWEEN
    installTweenModule(engine, options);
#endif
#if FUSETAG_HAS_AUDIO
    installAudioModule(engine, options);
#endif
#if FUSETAG_HAS_UI
    installUiModule(engine, options);
#endif
#if FUSETAG_HAS_RENDER
    installRenderModule(engine, options);
#endif
#if FUSETAG_HAS_ADSERVICE
    installAdModule(engine, options);
#endif
#if FUSETAG_HAS_KIT
    installKitModule(engine, options);
#endif
    (void)engine;
    (void)options;
}

} // namespace engine
