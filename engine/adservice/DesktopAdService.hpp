// DesktopAdService: the ad service of the desktop game. A banner strip along an edge;
// interstitials and rewarded videos as full-screen overlays that count down five seconds
// of real time and have a close button. While an overlay shows it takes all input. Fill
// and outcome are the --ads setting.
#pragma once

#include "engine/adservice/AdOverlayLayout.hpp"
#include "engine/adservice/SimulatedAdService.hpp"

#include <vector>

namespace engine {

class DesktopAdService final : public SimulatedAdService {
public:
    explicit DesktopAdService(AdOutcome outcome = AdOutcome::Ready) : SimulatedAdService(outcome) {}

    // A press this frame on the close button closes the overlay; elsewhere on it, it is a
    // click on the ad. A press on the banner is a click on the banner.
    void handleInput(double now) override;

    [[nodiscard]] AdOverlayLayout layout() const;
    // What the service draws at real time `now`, back to front: the banner strip when
    // shown, and the full-screen overlay with its countdown and close button.
    [[nodiscard]] std::vector<OverlayShape> overlayShapes(double now) const override;

protected:
    [[nodiscard]] std::string_view kindName() const override { return "desktop"; }
};

} // namespace engine
