/*
 * Turns show, close and click calls plus the caller's clock into a queue of ad reports. Calls
 * append to pending_, and poll empties it, first ending a full-screen ad whose time is up. At most
 * one full-screen ad runs at a time, held in showing_, while the banner is tracked separately and
 * can stay visible beneath it.
 */
#include "engine/adservice/AdSimulation.hpp"

#include <algorithm>

namespace engine {

namespace {
// Subtracting clock times can give slightly less than the exact length, say 4.9999999 for 5; the
// tolerance stops the ad lasting a frame longer or losing its finished report.
constexpr double dueEpsilon = 1e-6;
constexpr const char* noFill = "No fill: no ad is available.";
} // namespace

void AdSimulation::report(AdKind kind, AdEvent event, std::string error) {
    pending_.push_back({kind, event, std::move(error)});
}

void AdSimulation::initialize() {
    if (initialized_)
        return;
    initialized_ = true;
    for (AdKind kind : {AdKind::Interstitial, AdKind::RewardedVideo}) {
        if (outcome_ == AdOutcome::None)
            report(kind, AdEvent::LoadFailed, noFill);
        else
            report(kind, AdEvent::Loaded);
    }
}

// Under the Fail outcome this still answers true; the failure appears at the show call. A running
// overlay makes both full-screen kinds unready but not the banner.
bool AdSimulation::isReady(AdKind kind) const {
    if (!initialized_ || outcome_ == AdOutcome::None)
        return false;
    return kind == AdKind::Banner || !showing_;
}

void AdSimulation::show(AdKind kind, double now) {
    if (kind == AdKind::Banner) {
        showBanner();
        return;
    }
    if (!initialized_)
        return report(kind, AdEvent::ShowFailed, "The ad service is not initialised.");
    if (showing_)
        return report(kind, AdEvent::ShowFailed, "Another ad is showing.");
    if (outcome_ == AdOutcome::None)
        return report(kind, AdEvent::ShowFailed, noFill);
    if (outcome_ == AdOutcome::Fail)
        return report(kind, AdEvent::ShowFailed, "The ad could not be played.");
    // The outcome is stored with the ad, so a later setOutcome does not change how this one ends.
    showing_ = Showing{kind, now, outcome_};
    report(kind, AdEvent::Shown);
}

void AdSimulation::showBanner() {
    // Showing a visible banner again reports nothing.
    if (bannerVisible_)
        return;
    if (!initialized_)
        return report(AdKind::Banner, AdEvent::ShowFailed, "The ad service is not initialised.");
    if (outcome_ == AdOutcome::None)
        return report(AdKind::Banner, AdEvent::LoadFailed, noFill);
    if (outcome_ == AdOutcome::Fail)
        return report(AdKind::Banner, AdEvent::ShowFailed, "The banner could not be shown.");
    bannerVisible_ = true;
    report(AdKind::Banner, AdEvent::Shown);
}

void AdSimulation::hideBanner() {
    bannerVisible_ = false;
}

void AdSimulation::end(double now) {
    // Copied before the reset, because the reports below still need the kind, start and outcome.
    const Showing s = *showing_;
    showing_.reset();
    const bool watched = now - s.startedAt >= adSeconds - dueEpsilon;
    // A rewarded video begun at 10 and ended at 12 reports closed, loaded; ended at 15 it reports
    // finished, closed, loaded. The outcome test covers a late poll: a close-early video first
    // polled after 6 seconds has passed the full length and must still not finish.
    if (s.kind == AdKind::RewardedVideo && watched && s.outcome != AdOutcome::CloseEarly)
        report(s.kind, AdEvent::Finished);
    report(s.kind, AdEvent::Closed);
    // The next ad of the kind loads at once.
    report(s.kind, AdEvent::Loaded);
}

void AdSimulation::close(double now) {
    if (showing_)
        end(now);
}

void AdSimulation::click() {
    if (showing_)
        report(showing_->kind, AdEvent::Clicked);
    else if (bannerVisible_)
        report(AdKind::Banner, AdEvent::Clicked);
}

double AdSimulation::remaining(double now) const {
    if (!showing_)
        return 0;
    // Counts from the full five seconds even for a close-early ad, which therefore disappears with
    // 3 seconds left.
    return std::max(0.0, adSeconds - (now - showing_->startedAt));
}

std::vector<AdReport> AdSimulation::poll(double now) {
    if (showing_) {
        const double elapsed = now - showing_->startedAt;
        const double length =
            showing_->outcome == AdOutcome::CloseEarly ? closeEarlySeconds : adSeconds;
        if (elapsed >= length - dueEpsilon)
            end(now);
    }
    std::vector<AdReport> out;
    // The swap comes after end(), so an ad's last reports leave in the same poll, and it empties
    // the queue so that none is delivered twice.
    out.swap(pending_);
    return out;
}

} // namespace engine
