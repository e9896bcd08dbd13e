// AdJournal: what an ad service decided, in the order the game met it: the answers to
// readiness tests, whether a show call put a full-screen ad over the screen, and the
// reports each delivery handed over. A recorded game keeps these so that a replay gets
// the same outcomes (ReplayedAdService) instead of deciding them again.
#pragma once

#include "engine/adservice/AdTypes.hpp"

#include <functional>
#include <string_view>
#include <vector>

namespace engine {

struct AdDecision {
    enum class Type {
        Ready,   // a readiness test of `kind` answered `value`
        Show,    // a show call of `kind`; `value`: a full-screen ad covers the screen now
        Reports, // one delivery's `reports`, in order (never empty)
    };
    Type type = Type::Ready;
    AdKind kind = AdKind::RewardedVideo;
    bool value = false;
    std::vector<AdReport> reports;
};

// Sees each decision as the service makes it.
using AdDecisionObserver = std::function<void(const AdDecision& decision)>;

// "ready", "show", "reports".
[[nodiscard]] constexpr std::string_view adDecisionTypeName(AdDecision::Type type) {
    switch (type) {
    case AdDecision::Type::Ready:
        return "ready";
    case AdDecision::Type::Show:
        return "show";
    case AdDecision::Type::Reports:
        break;
    }
    return "reports";
}

} // namespace engine
