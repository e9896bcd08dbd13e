#include "engine/adservice/AdModule.hpp"

#include "engine/adservice/AdSystem.hpp"
#include "engine/adservice/DesktopAdService.hpp"
#include "engine/adservice/ScriptedAdService.hpp"
#include "engine/core/Engine.hpp"
#include "engine/core/Log.hpp"
#include "engine/modules/Modules.hpp"
#include "engine/services/Time.hpp"
#if FUSETAG_ADS_HAS_RENDER
#include "engine/adservice/AdOverlayPainter.hpp"
#include "engine/render/RenderSystem.hpp"
#endif

namespace engine {

void installAdModule(Engine& engine, const ModuleOptions& options) {
    if (engine.subsystem<AdSystem>())
        return;
    AdOutcome outcome = AdOutcome::Ready;
    if (auto parsed = parseAdOutcome(options.ads))
        outcome = *parsed;
    else
        Log::error(std::string(AdService::tag) + " Unknown ads setting \"" + options.ads +
                   "\" (one of ready, none, close-early, fail); using ready.");
    std::unique_ptr<AdService> service;
    if (options.scriptedAds)
        service = std::make_unique<ScriptedAdService>(outcome);
    else
        service = std::make_unique<DesktopAdService>(outcome);
    auto system = std::make_unique<AdSystem>(std::move(service));
#if FUSETAG_ADS_HAS_RENDER
    // Above the interface (order 0): a full-screen ad covers everything.
    if (RenderSystem* render = engine.subsystem<RenderSystem>()) {
        AdSystem* ads = system.get();
        render->addOverlay(100, [ads](Painter& painter) {
            paintAdOverlay(painter, ads->service().overlayShapes(Time::realtimeSinceStartup()));
        });
    }
#endif
    engine.addSubsystem(std::move(system));
}

} // namespace engine
