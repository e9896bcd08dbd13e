// SimulatedAdService: an ad service run by the engine's own simulation (AdSimulation) on
// real time, with fill and outcome as a setting. The base of the desktop and scripted
// services.
#pragma once

#include "engine/adservice/AdService.hpp"
#include "engine/adservice/AdSimulation.hpp"

#include <string>
#include <string_view>

namespace engine {

class SimulatedAdService : public AdService {
public:
    explicit SimulatedAdService(AdOutcome outcome) : simulation_(outcome) {}

    [[nodiscard]] AdSimulation& simulation() { return simulation_; }
    [[nodiscard]] const AdSimulation& simulation() const { return simulation_; }
    [[nodiscard]] bool coversScreen() const override { return simulation_.showing().has_value(); }

    // The line a service of kind `kindName` writes when it is initialised.
    [[nodiscard]] static std::string setupLine(std::string_view kindName, AdOutcome outcome);

protected:
    // Which service this is, for its log lines ("desktop", "scripted").
    [[nodiscard]] virtual std::string_view kindName() const = 0;

    void doInitialize() override;
    void doSetBannerPosition(BannerPosition position) override;
    void doShowBanner() override;
    void doHideBanner() override;
    bool doIsReady(AdKind kind) override;
    void doShow(AdKind kind) override;
    std::vector<AdReport> collect(double now) override;

    // Real seconds since start, the clock ads count down on.
    [[nodiscard]] static double now();

    AdSimulation simulation_;
};

} // namespace engine
