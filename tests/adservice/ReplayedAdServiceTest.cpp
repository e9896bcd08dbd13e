// The ad service of a replay: what a live service decided, observed frame by frame, given
// back to the same calls gives the same answers, reports and input blocking.
#include "engine/adservice/ReplayedAdService.hpp"
#include "engine/adservice/AdSystem.hpp"
#include "engine/adservice/ScriptedAdService.hpp"
#include "engine/input/Input.hpp"
#include "engine/testing/Harness.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace engine;
using engine::testing::Harness;

namespace {

// What the game sees of the service over a run: per frame, whether input is blocked and
// the answers and reports it got.
std::vector<std::string> play(Harness& h, const std::function<void(int frame)>& beforeFrame) {
    AdService& ads = h.engine().subsystem<AdSystem>()->service();
    std::vector<std::string> seen;
    std::string frame;
    ads.setRewardedVideoHandler(
        [&](AdEvent e, const std::string&) { frame += " " + std::string(adEventName(e)); });
    ads.setInterstitialHandler(
        [&](AdEvent e, const std::string&) { frame += " i." + std::string(adEventName(e)); });
    ads.initialize();
    for (int f = 1; f <= 200; ++f) {
        beforeFrame(f);
        frame.clear();
        h.runFrames(1);
        if (f == 10 || f == 150)
            frame += ads.isRewardedVideoReady() ? " ready" : " not ready";
        if (f == 10)
            ads.showRewardedVideo("test");
        if (f == 150)
            ads.showInterstitial();
        seen.push_back((Input::blocked() ? "blocked" : "free") + frame);
    }
    return seen;
}

TEST(ReplayedAdService, GivesBackWhatTheLiveServiceDecidedFrameByFrame) {
    std::vector<std::vector<AdDecision>> frames(201);
    std::vector<std::string> live;
    {
        Harness h;
        ScriptedAdService::current()->setOutcome(AdOutcome::CloseEarly);
        int current = 0;
        h.engine().subsystem<AdSystem>()->service().setDecisionObserver(
            [&](const AdDecision& d) { frames[std::size_t(current)].push_back(d); });
        live = play(h, [&](int f) { current = f; });
    }
    ASSERT_EQ(live[9], "free ready");
    ASSERT_EQ(live[10], "blocked shown");
    // Closed early, two seconds on: blocked on that frame still, free after it.
    ASSERT_EQ(live[130], "blocked closed loaded");
    ASSERT_EQ(live[131], "free");

    Harness h;
    auto service = std::make_unique<ReplayedAdService>("replayed");
    ReplayedAdService* replayed = service.get();
    h.engine().subsystem<AdSystem>()->setService(std::move(service));
    replayed->addFrame(frames[0]);
    const auto again = play(h, [&](int f) { replayed->addFrame(frames[std::size_t(f)]); });
    EXPECT_EQ(again, live);
    EXPECT_EQ(replayed->divergence(), "");
    EXPECT_EQ(replayed->left(), 0u);
}

TEST(ReplayedAdService, ACallTheRecordingDoesNotHoldGetsNoAdAndIsNamed) {
    Harness h;
    auto service = std::make_unique<ReplayedAdService>("replayed");
    ReplayedAdService* replayed = service.get();
    AdSystem* system = h.engine().subsystem<AdSystem>();
    system->setService(std::move(service));
    replayed->addFrame({{.type = AdDecision::Type::Show,
                         .kind = AdKind::Interstitial,
                         .value = true,
                         .reports = {}}});
    EXPECT_FALSE(system->service().isRewardedVideoReady());
    system->service().showRewardedVideo();
    EXPECT_FALSE(system->service().coversScreen());
    EXPECT_EQ(replayed->divergence(), "the game made a readiness test of rewardedVideo where "
                                      "the recording has a show call of interstitial");
}

} // namespace
