// ScriptedAdService: the ad service of tests. It behaves as the desktop service does
// (same fill, outcomes and timing) without drawing or reading input; tests change its
// outcome, press its close button and make it report any event.
#pragma once

#include "engine/adservice/SimulatedAdService.hpp"

#include <string>

namespace engine {

class ScriptedAdService final : public SimulatedAdService {
public:
    explicit ScriptedAdService(AdOutcome outcome = AdOutcome::Ready)
        : SimulatedAdService(outcome) {}

    // The running engine's service when it is the scripted one, else nullptr.
    [[nodiscard]] static ScriptedAdService* current();

    // Takes effect from the next ad shown.
    void setOutcome(AdOutcome outcome) { simulation_.setOutcome(outcome); }
    // The person closes the showing full-screen ad.
    void pressClose() { simulation_.close(now()); }
    // The person presses the showing ad (or the banner).
    void pressAd() { simulation_.click(); }
    // Reports `event` for `kind` at the start of the next frame, after what the
    // simulation reports.
    void report(AdKind kind, AdEvent event, std::string error = {});

protected:
    [[nodiscard]] std::string_view kindName() const override { return "scripted"; }
    std::vector<AdReport> collect(double now) override;

private:
    std::vector<AdReport> injected_;
};

} // namespace engine
