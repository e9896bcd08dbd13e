// ReplayedAdService: an ad service that decides nothing. It hands back, frame by frame,
// what a recorded game's service decided (AdJournal): the same readiness answers, the same
// full-screen ads covering the screen, the same reports, so a replay meets the same fill
// and outcomes as the recorded game did.
#pragma once

#include "engine/adservice/AdJournal.hpp"
#include "engine/adservice/AdService.hpp"

#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace engine {

class ReplayedAdService final : public AdService {
public:
    // `setupLine`: what the recorded service wrote to the log when it was initialised.
    explicit ReplayedAdService(std::string setupLine) : setupLine_(std::move(setupLine)) {}

    // Adds the decisions of the frame about to run.
    void addFrame(const std::vector<AdDecision>& decisions);
    // Decisions handed in and not yet asked for.
    [[nodiscard]] std::size_t left() const { return decisions_.size(); }
    // The first call that the recording does not answer, as text; empty while the game
    // asks what the recorded game asked. Such a call gets "not ready" and no ad.
    [[nodiscard]] const std::string& divergence() const { return divergence_; }

    [[nodiscard]] bool coversScreen() const override { return covering_; }

protected:
    void doInitialize() override;
    void doSetBannerPosition(BannerPosition) override {}
    void doShowBanner() override {}
    void doHideBanner() override {}
    bool doIsReady(AdKind kind) override;
    void doShow(AdKind kind) override;
    std::vector<AdReport> collect(double now) override;

private:
    // The next decision when it is of `type` (and `kind`, except for reports).
    const AdDecision* take(AdDecision::Type type, AdKind kind);

    std::string setupLine_;
    bool initialized_ = false;
    bool covering_ = false;
    std::deque<AdDecision> decisions_;
    AdDecision taken_;
    std::string divergence_;
};

} // namespace engine
