#include "engine/adservice/AdService.hpp"

#include "engine/adservice/AdSystem.hpp"
#include "engine/core/base/Log.hpp"
#include "engine/core/base/Trace.hpp"
#include "engine/core/frame/Engine.hpp"

namespace engine {

namespace {

// An omitted argument is traced as null, so the "arg" field is present in each call's event.
void traceCall(std::string_view op, nlohmann::json arg = nullptr) {
    Trace::event("ad", {{"op", op}, {"arg", std::move(arg)}});
}

// Stands in when the ad module is not installed: nothing is ever ready.
class UnavailableAdService final : public AdService {
protected:
    void doInitialize() override { warn(); }
    void doSetBannerPosition(BannerPosition) override {}
    void doShowBanner() override { warn(); }
    void doHideBanner() override {}
    bool doIsReady(AdKind) override {
        warn();
        return false;
    }
    void doShow(AdKind) override { warn(); }
    std::vector<AdReport> collect(double) override { return {}; }

private:
    // Warns once for each change of engine rather than on each call, as a game may ask for
    // readiness every frame. The remembered engine starts as null, so with no engine at all there
    // is no warning.
    void warn() {
        const Engine* e = Engine::tryCurrent();
        if (e == warnedFor_)
            return;
        warnedFor_ = e;
        Log::warning(std::string(tag) + " No ad service is installed; no ad will show.");
    }
    const Engine* warnedFor_ = nullptr;
};

} // namespace

AdService& AdService::current() {
    if (Engine* e = Engine::tryCurrent())
        if (AdSystem* s = e->subsystem<AdSystem>())
            return s->service();
    static UnavailableAdService unavailable;
    return unavailable;
}

void AdService::logLine(std::string_view text) const {
    if (logging_)
        Log::info(std::string(tag) + " " + std::string(text));
}

void AdService::setConsent(bool consent) {
    traceCall("setConsent", consent);
    consent_ = consent;
    logLine(std::string("consent ") + (consent ? "given" : "not given"));
}

void AdService::setUnderAgeOfConsent(bool underAge) {
    traceCall("setUnderAgeOfConsent", underAge);
    underAge_ = underAge;
}

void AdService::setLogging(bool on) {
    traceCall("setLogging", on);
    logging_ = on;
}

void AdService::initialize() {
    traceCall("initialize");
    logLine("initialising");
    doInitialize();
}

void AdService::setBannerHandler(AdHandler handler) {
    traceCall("setBannerHandler", bool(handler));
    banner_ = std::move(handler);
}

void AdService::setInterstitialHandler(AdHandler handler) {
    traceCall("setInterstitialHandler", bool(handler));
    interstitial_ = std::move(handler);
}

void AdService::setRewardedVideoHandler(AdHandler handler) {
    traceCall("setRewardedVideoHandler", bool(handler));
    rewarded_ = std::move(handler);
}

void AdService::setBannerPosition(BannerPosition position) {
    traceCall("setBannerPosition", position == BannerPosition::Top ? "top" : "bottom");
    doSetBannerPosition(position);
}

void AdService::showBanner() {
    traceCall("showBanner");
    doShowBanner();
}

void AdService::hideBanner() {
    traceCall("hideBanner");
    doHideBanner();
}

// The observer gets the same answer as the game, after the service has made it.
bool AdService::answerReady(AdKind kind) {
    const bool ready = doIsReady(kind);
    if (observer_)
        observer_({.type = AdDecision::Type::Ready, .kind = kind, .value = ready, .reports = {}});
    return ready;
}

// The observer is told after doShow, because coversScreen has to reflect what this call did.
void AdService::show(AdKind kind) {
    doShow(kind);
    if (observer_)
        observer_(
            {.type = AdDecision::Type::Show, .kind = kind, .value = coversScreen(), .reports = {}});
}

bool AdService::isInterstitialReady() {
    // Asked before tracing, unlike the show calls, since the trace event carries the answer.
    bool ready = answerReady(AdKind::Interstitial);
    traceCall("isInterstitialReady", ready);
    return ready;
}

void AdService::showInterstitial() {
    traceCall("showInterstitial");
    show(AdKind::Interstitial);
}

bool AdService::isRewardedVideoReady() {
    bool ready = answerReady(AdKind::RewardedVideo);
    traceCall("isRewardedVideoReady", ready);
    return ready;
}

void AdService::showRewardedVideo() {
    traceCall("showRewardedVideo");
    // Drops the name left by an earlier call with a placement, and does so before the service
    // starts to show.
    placement_.clear();
    show(AdKind::RewardedVideo);
}

void AdService::showRewardedVideo(std::string_view placement) {
    traceCall("showRewardedVideo", std::string(placement));
    placement_ = std::string(placement);
    show(AdKind::RewardedVideo);
}

AdHandler& AdService::handlerFor(AdKind kind) {
    switch (kind) {
    case AdKind::Banner:
        return banner_;
    case AdKind::Interstitial:
        return interstitial_;
    case AdKind::RewardedVideo:
        break;
    }
    return rewarded_;
}

// Takes all waiting reports first and then works through that local list, so a handler that calls
// back into the service does not disturb the loop.
void AdService::deliver(double now) {
    const std::vector<AdReport> reports = collect(now);
    // The whole batch goes to the observer before any handler runs, and empty batches are not
    // passed on. Kind and value are only fillers here, as each report carries its own kind.
    if (observer_ && !reports.empty())
        observer_({.type = AdDecision::Type::Reports,
                   .kind = AdKind::Banner,
                   .value = false,
                   .reports = reports});
    for (const AdReport& r : reports) {
        nlohmann::json fields = {{"op", adEventName(r.event)}, {"arg", adKindName(r.kind)}};
        if (!r.error.empty())
            fields["error"] = r.error;
        Trace::event("ad", std::move(fields));
        logLine(std::string(adKindName(r.kind)) + " " + std::string(adEventName(r.event)) +
                (r.error.empty() ? "" : ": " + r.error));
        // A copy: the handler may register another one.
        AdHandler handler = handlerFor(r.kind);
        // A report without a handler has still been traced and logged by now.
        if (!handler)
            continue;
        // An exception derived from std::exception is logged and ends only this report's handling,
        // so the later reports are still delivered.
        try {
            handler(r.event, r.error);
        } catch (const std::exception& e) {
            Log::error(std::string(tag) + " The " + std::string(adKindName(r.kind)) +
                       " handler failed on '" + std::string(adEventName(r.event)) +
                       "': " + e.what());
        }
    }
}

} // namespace engine
