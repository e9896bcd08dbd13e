/*
 * Answers the game from a recorded queue of decisions instead of simulating ads. Frames append to
 * decisions_, and each readiness test, show call or delivery takes the front entry if it fits.
 * When the game asks for something else, the queue stays as it is, the mismatch is described in
 * divergence_, and the call gets a neutral result.
 */
#include "engine/adservice/ReplayedAdService.hpp"

namespace engine {

namespace {

std::string describe(AdDecision::Type type, AdKind kind) {
    const std::string k(adKindName(kind));
    switch (type) {
    case AdDecision::Type::Ready:
        return "a readiness test of " + k;
    case AdDecision::Type::Show:
        return "a show call of " + k;
    case AdDecision::Type::Reports:
        break;
    }
    return "a delivery of reports";
}

} // namespace

void ReplayedAdService::addFrame(const std::vector<AdDecision>& decisions) {
    decisions_.insert(decisions_.end(), decisions.begin(), decisions.end());
}

void ReplayedAdService::doInitialize() {
    // As the recorded service: its line once, its loaded reports come through collect.
    if (std::exchange(initialized_, true))
        return;
    logLine(setupLine_);
}

const AdDecision* ReplayedAdService::take(AdDecision::Type type, AdKind kind) {
    // The kind is not compared for deliveries, because their recorded kind is only a filler.
    const bool fits = !decisions_.empty() && decisions_.front().type == type &&
                      (type == AdDecision::Type::Reports || decisions_.front().kind == kind);
    if (!fits) {
        // A delivery with nothing to hand over is not a decision; the rest are.
        if (type != AdDecision::Type::Reports && divergence_.empty())
            divergence_ =
                "the game made " + describe(type, kind) + " where the recording has " +
                (decisions_.empty() ? std::string("nothing more")
                                    : describe(decisions_.front().type, decisions_.front().kind));
        return nullptr;
    }
    // Moved into a member so the returned pointer survives the pop. It stays valid until the next
    // successful take overwrites it.
    taken_ = std::move(decisions_.front());
    decisions_.pop_front();
    return &taken_;
}

bool ReplayedAdService::doIsReady(AdKind kind) {
    const AdDecision* d = take(AdDecision::Type::Ready, kind);
    // Without a fitting decision the ad counts as not ready.
    return d && d->value;
}

void ReplayedAdService::doShow(AdKind kind) {
    // The recorded value says whether the ad covered the screen after the call; on a mismatch
    // covering_ keeps its state.
    if (const AdDecision* d = take(AdDecision::Type::Show, kind))
        covering_ = d->value;
}

std::vector<AdReport> ReplayedAdService::collect(double) {
    const AdDecision* d = take(AdDecision::Type::Reports, AdKind::Banner);
    if (!d)
        return {};
    // A full-screen ad stops covering the screen when it reports closed.
    for (const AdReport& r : d->reports)
        if (r.event == AdEvent::Closed && r.kind != AdKind::Banner)
            covering_ = false;
    return d->reports;
}

} // namespace engine
