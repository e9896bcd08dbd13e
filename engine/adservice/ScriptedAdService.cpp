/*
 * Finds the running engine's scripted service and queues the reports tests inject, which collect()
 * appends to the simulation's own at the next delivery.
 */
#include "engine/adservice/ScriptedAdService.hpp"

#include "engine/adservice/AdSystem.hpp"
#include "engine/core/frame/Engine.hpp"

namespace engine {

ScriptedAdService* ScriptedAdService::current() {
    Engine* e = Engine::tryCurrent();
    AdSystem* s = e ? e->subsystem<AdSystem>() : nullptr;
    // The cast gives nullptr when a service of another kind is installed.
    return s ? dynamic_cast<ScriptedAdService*>(&s->service()) : nullptr;
}

void ScriptedAdService::report(AdKind kind, AdEvent event, std::string error) {
    injected_.push_back({kind, event, std::move(error)});
}

std::vector<AdReport> ScriptedAdService::collect(double now) {
    std::vector<AdReport> out = simulation_.poll(now);
    out.insert(out.end(), injected_.begin(), injected_.end());
    injected_.clear();
    return out;
}

} // namespace engine
