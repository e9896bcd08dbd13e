// AdSimulation: the state machine behind the desktop and scripted ad services — what is
// ready, what a show call leads to and when, on real time given by the caller. It draws
// nothing and reads no clock, so it is tested on its own.
#pragma once

#include "engine/adservice/AdTypes.hpp"

#include <optional>
#include <vector>

namespace engine {

class AdSimulation {
public:
    static constexpr double adSeconds = 5;         // real seconds a full-screen ad counts down
    static constexpr double closeEarlySeconds = 2; // close-early: real seconds until closed

    explicit AdSimulation(AdOutcome outcome = AdOutcome::Ready) : outcome_(outcome) {}

    [[nodiscard]] AdOutcome outcome() const { return outcome_; }
    // Takes effect from the next show.
    void setOutcome(AdOutcome outcome) { outcome_ = outcome; }

    // Loads both full-screen kinds: reports loaded, or loadFailed when nothing fills.
    // Calling it again reloads nothing.
    void initialize();
    [[nodiscard]] bool initialized() const { return initialized_; }

    // An interstitial or rewarded video can be shown now: initialised, filled, and no
    // full-screen ad showing. A banner is ready once initialised and filled.
    [[nodiscard]] bool isReady(AdKind kind) const;

    // Starts a full-screen ad at real time `now`: shown now, and its end later; or
    // showFailed when it is not ready or the outcome is a failure.
    void show(AdKind kind, double now);

    void showBanner();
    void hideBanner();
    [[nodiscard]] bool bannerVisible() const { return bannerVisible_; }
    [[nodiscard]] BannerPosition bannerPosition() const { return bannerPosition_; }
    void setBannerPosition(BannerPosition p) { bannerPosition_ = p; }

    // The person presses the overlay's close button: closed (a rewarded video whose
    // countdown is over reports finished first).
    void close(double now);
    // The person presses the ad itself (the showing overlay, else the banner).
    void click();

    // Moves on to real time `now` and hands over what happened since the last poll, in
    // order.
    [[nodiscard]] std::vector<AdReport> poll(double now);

    struct Showing {
        AdKind kind = AdKind::RewardedVideo;
        double startedAt = 0;                 // real seconds
        AdOutcome outcome = AdOutcome::Ready; // as it was when the ad began
    };
    // The full-screen ad showing now, if any.
    [[nodiscard]] const std::optional<Showing>& showing() const { return showing_; }
    // Real seconds left of the showing ad's countdown; 0 when none shows.
    [[nodiscard]] double remaining(double now) const;

private:
    void report(AdKind kind, AdEvent event, std::string error = {});
    void end(double now);

    AdOutcome outcome_;
    bool initialized_ = false;
    bool bannerVisible_ = false;
    BannerPosition bannerPosition_ = BannerPosition::Bottom;
    std::optional<Showing> showing_;
    std::vector<AdReport> pending_;
};

} // namespace engine
