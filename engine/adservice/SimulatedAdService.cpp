/*
 * Forwards ad calls to the simulation and supplies the time: a show is stamped with now(), while
 * collect() polls with the time its caller passes.
 */
#include "engine/adservice/SimulatedAdService.hpp"

#include "engine/services/Time.hpp"

namespace engine {

double SimulatedAdService::now() {
    return Time::realtimeSinceStartup();
}

void SimulatedAdService::doInitialize() {
    // A repeated call neither initialises the simulation again nor writes a second setup line.
    if (simulation_.initialized())
        return;
    simulation_.initialize();
    logLine(setupLine(kindName(), simulation_.outcome()));
}

std::string SimulatedAdService::setupLine(std::string_view kindName, AdOutcome outcome) {
    return std::string(kindName) + " service, fill and outcome \"" +
           std::string(adOutcomeName(outcome)) + "\"";
}

void SimulatedAdService::doSetBannerPosition(BannerPosition position) {
    simulation_.setBannerPosition(position);
}

void SimulatedAdService::doShowBanner() {
    simulation_.showBanner();
}

void SimulatedAdService::doHideBanner() {
    simulation_.hideBanner();
}

bool SimulatedAdService::doIsReady(AdKind kind) {
    return simulation_.isReady(kind);
}

void SimulatedAdService::doShow(AdKind kind) {
    // The start time must come from the same clock as the times later given to poll().
    simulation_.show(kind, now());
}

std::vector<AdReport> SimulatedAdService::collect(double t) {
    return simulation_.poll(t);
}

} // namespace engine
