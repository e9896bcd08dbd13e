// AdService: the engine's door to advertising — consent, set-up, event handlers for
// banner, interstitial and rewarded-video ads, the banner's placement and visibility,
// readiness tests and showing. Reports reach their handlers on the main thread at the
// start of a frame (step 1). Every call and every report is traced as "ad": a call with
// op = its name and arg = its argument (a readiness test's answer), a report with op =
// the event's name, arg = the kind of ad ("rewardedVideo") and error when there is one.
//
// The engine offers two services: the desktop one (a banner strip, full-screen overlays
// counting down in real time with a close button) and a scripted one for tests.
#pragma once

#include "engine/adservice/AdJournal.hpp"
#include "engine/adservice/AdOverlayLayout.hpp"
#include "engine/adservice/AdTypes.hpp"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Receives a report of one kind of ad: the event and the service's error text (empty
// when it gives none).
using AdHandler = std::function<void(AdEvent event, const std::string& error)>;

class AdService {
public:
    // The bracketed tag the service's log lines begin with.
    static constexpr std::string_view tag = "[AdService]";

    virtual ~AdService() = default;

    // The running engine's service. Without the ad module, a stand-in that is never
    // ready (it warns once).
    [[nodiscard]] static AdService& current();

    // Whether the user consents to personalised ads.
    void setConsent(bool consent);
    // Marks the audience as under (true) or not under (false) the age of consent.
    void setUnderAgeOfConsent(bool underAge);
    // The service's own diagnostic lines in the debug log, tagged "[AdService]".
    void setLogging(bool on);
    // Starts the service and loads the first ads.
    void initialize();

    // Each registration replaces the handler of its kind; an empty one removes it.
    void setBannerHandler(AdHandler handler);
    void setInterstitialHandler(AdHandler handler);
    void setRewardedVideoHandler(AdHandler handler);

    void setBannerPosition(BannerPosition position);
    void showBanner();
    void hideBanner();

    [[nodiscard]] bool isInterstitialReady();
    void showInterstitial();
    [[nodiscard]] bool isRewardedVideoReady();
    void showRewardedVideo();
    // `placement` names where in the game the video is offered.
    void showRewardedVideo(std::string_view placement);

    // --- for the ad system ---
    // Step 1: moves the service on to real time `now` and hands its reports to the
    // handlers, in order.
    void deliver(double now);
    // Whether a full-screen ad covers the screen (it then takes all input).
    [[nodiscard]] virtual bool coversScreen() const { return false; }
    // Step 1, before delivering: the service reads the frame's input (the overlay's
    // close button) and withholds it from the game while it covers the screen.
    virtual void handleInput(double now) {}
    // What the service paints over the game at real time `now`, back to front (the
    // desktop service's banner strip and overlay); nothing by default.
    [[nodiscard]] virtual std::vector<OverlayShape> overlayShapes(double now) const { return {}; }

    [[nodiscard]] bool consent() const { return consent_; }
    [[nodiscard]] bool underAgeOfConsent() const { return underAge_; }
    [[nodiscard]] bool logging() const { return logging_; }
    [[nodiscard]] const std::string& lastPlacement() const { return placement_; }

    // Sees every decision the service makes, as it makes it (a recording); empty: none.
    void setDecisionObserver(AdDecisionObserver observer) { observer_ = std::move(observer); }

protected:
    // What a service does for each call; the public calls trace and log around them.
    virtual void doInitialize() = 0;
    virtual void doSetBannerPosition(BannerPosition position) = 0;
    virtual void doShowBanner() = 0;
    virtual void doHideBanner() = 0;
    [[nodiscard]] virtual bool doIsReady(AdKind kind) = 0;
    virtual void doShow(AdKind kind) = 0;
    // Reports gathered since the last delivery, moved on to `now`.
    [[nodiscard]] virtual std::vector<AdReport> collect(double now) = 0;

    // A diagnostic line, written when logging is on.
    void logLine(std::string_view text) const;

private:
    AdHandler& handlerFor(AdKind kind);
    bool answerReady(AdKind kind);
    void show(AdKind kind);

    bool consent_ = false;
    bool underAge_ = false;
    bool logging_ = false;
    std::string placement_;
    AdHandler banner_, interstitial_, rewarded_;
    AdDecisionObserver observer_;
};

} // namespace engine
