/*
 * Sets up advertising for an engine once: it turns the outcome setting into a value, builds the
 * scripted or the desktop service with it, and wraps that service in an ad system which the engine
 * then owns. With a render system present, it also hooks the service's shapes into painting.
 */
#include "engine/adservice/AdModule.hpp"

#include "engine/adservice/AdOverlayPainter.hpp"
#include "engine/adservice/AdSystem.hpp"
#include "engine/adservice/DesktopAdService.hpp"
#include "engine/adservice/ScriptedAdService.hpp"
#include "engine/core/base/Log.hpp"
#include "engine/core/frame/Engine.hpp"
#include "engine/render/RenderSystem.hpp"
#include "engine/services/Time.hpp"

namespace engine {

void installAdModule(Engine& engine, const AdServiceOptions& options) {
    // A second call changes nothing, even with other options.
    if (engine.subsystem<AdSystem>())
        return;
    AdOutcome outcome = AdOutcome::Ready;
    if (auto parsed = parseAdOutcome(options.outcome))
        outcome = *parsed;
    else
        Log::error(std::string(AdService::tag) + " Unknown ads setting \"" + options.outcome +
                   "\" (one of ready, none, close-early, fail); using ready.");
    std::unique_ptr<AdService> service;
    if (options.scripted)
        service = std::make_unique<ScriptedAdService>(outcome);
    else
        service = std::make_unique<DesktopAdService>(outcome);
    auto system = std::make_unique<AdSystem>(std::move(service));
    // Above the interface (order 0): a full-screen ad covers everything.
    if (RenderSystem* render = engine.subsystem<RenderSystem>()) {
        // The overlay keeps this plain pointer. Moving the unique_ptr below hands over ownership
        // but leaves the object at its address.
        AdSystem* ads = system.get();
        render->addOverlay(100, [ads](Painter& painter) {
            paintAdOverlay(painter, ads->service().overlayShapes(Time::realtimeSinceStartup()));
        });
    }
    engine.addSubsystem(std::move(system));
}

} // namespace engine
