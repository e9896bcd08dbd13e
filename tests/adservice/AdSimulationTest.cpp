// The simulated ad service's state machine on its own: what each --ads outcome reports,
// in which order, at which real time.
#include "engine/adservice/AdSimulation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Reports as "kind.event" joined by single spaces, such as "banner.shown banner.clicked"; an empty
// list gives an empty string.
std::string describe(const std::vector<AdReport>& reports) {
    std::string s;
    for (const auto& r : reports)
        s += (s.empty() ? "" : " ") + std::string(adKindName(r.kind)) + "." +
             std::string(adEventName(r.event));
    return s;
}

// Polls every 1/60 s from `from` to `to` seconds and gathers what is reported, stamped
// with the poll's time.
struct Timeline {
    std::vector<std::pair<double, AdReport>> reports;
    void run(AdSimulation& sim, double from, double to) {
        // Counts whole frames and divides, so no rounding error builds up and whole seconds are
        // hit exactly: frame 900 is 15.0. Both ends are polled; 10 to 18 runs from frame 600
        // through 1080.
        for (int i = int(std::llround(from * 60)); i <= int(std::llround(to * 60)); ++i)
            for (auto& r : sim.poll(i / 60.0))
                reports.push_back({i / 60.0, r});
    }
    std::string events() const {
        std::string s;
        for (const auto& [t, r] : reports)
            s += (s.empty() ? "" : " ") + std::string(adEventName(r.event));
        return s;
    }
    // The time of the first such report, or -1 if there was none, a value no poll in these tests
    // has.
    double at(AdEvent e) const {
        for (const auto& [t, r] : reports)
            if (r.event == e)
                return t;
        return -1;
    }
};

TEST(AdSimulation, InitialisingLoadsBothFullScreenKindsOnce) {
    AdSimulation ready(AdOutcome::Ready);
    EXPECT_FALSE(ready.isReady(AdKind::RewardedVideo));
    ready.initialize();
    // The second call must add nothing: the poll below finds one report for each full-screen kind.
    // The banner is not among them.
    ready.initialize();
    EXPECT_EQ(describe(ready.poll(0)), "interstitial.loaded rewardedVideo.loaded");
    EXPECT_TRUE(ready.isReady(AdKind::RewardedVideo));
    EXPECT_TRUE(ready.isReady(AdKind::Interstitial));

    AdSimulation none(AdOutcome::None);
    none.initialize();
    EXPECT_EQ(describe(none.poll(0)), "interstitial.loadFailed rewardedVideo.loadFailed");
    EXPECT_FALSE(none.isReady(AdKind::RewardedVideo));
    EXPECT_FALSE(none.isReady(AdKind::Banner));
}

TEST(AdSimulation, EachOutcomeReportsItsEventsInOrderAndOnTime) {
    struct Case {
        AdOutcome outcome;
        AdKind kind;
        std::string events;
        // The event whose time is checked. It need not end the list: after "closed" at 5 s comes
        // the "loaded" of the next ad.
        AdEvent last;
        double lastAt; // seconds after the show
    };
    const Case cases[] = {
        {AdOutcome::Ready, AdKind::RewardedVideo, "shown finished closed loaded", AdEvent::Closed,
         5},
        {AdOutcome::Ready, AdKind::Interstitial, "shown closed loaded", AdEvent::Closed, 5},
        {AdOutcome::CloseEarly, AdKind::RewardedVideo, "shown closed loaded", AdEvent::Closed, 2},
        {AdOutcome::CloseEarly, AdKind::Interstitial, "shown closed loaded", AdEvent::Closed, 2},
        {AdOutcome::Fail, AdKind::RewardedVideo, "showFailed", AdEvent::ShowFailed, 0},
        {AdOutcome::Fail, AdKind::Interstitial, "showFailed", AdEvent::ShowFailed, 0},
        {AdOutcome::None, AdKind::RewardedVideo, "showFailed", AdEvent::ShowFailed, 0},
    };
    for (const Case& c : cases) {
        AdSimulation sim(c.outcome);
        sim.initialize();
        (void)sim.poll(0);
        // Loading was polled at 0 and the show starts at 10, so a countdown measured from anything
        // but the show would miss its expected time. Eight seconds of polling go past the longest
        // case, 5 s.
        const double start = 10.0;
        sim.show(c.kind, start);
        Timeline tl;
        tl.run(sim, start, start + 8);
        SCOPED_TRACE(std::string(adOutcomeName(c.outcome)) + " " + std::string(adKindName(c.kind)));
        EXPECT_EQ(tl.events(), c.events);
        EXPECT_NEAR(tl.at(c.last) - start, c.lastAt, 1e-9);
        // A reward and the closing belong to the same poll, at the end of the countdown.
        if (c.events.find("finished") != std::string::npos) {
            EXPECT_NEAR(tl.at(AdEvent::Finished), tl.at(AdEvent::Closed), 1e-9);
        }
    }
}

TEST(AdSimulation, FailuresCarryAnErrorText) {
    AdSimulation sim(AdOutcome::Fail);
    sim.initialize();
    (void)sim.poll(0);
    // The show and the poll share time 1: a failure is reported at once, without any countdown.
    sim.show(AdKind::RewardedVideo, 1);
    auto r = sim.poll(1);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].event, AdEvent::ShowFailed);
    EXPECT_FALSE(r[0].error.empty());
}

TEST(AdSimulation, NothingIsReadyWhileAFullScreenAdShows) {
    AdSimulation sim;
    sim.initialize();
    (void)sim.poll(0);
    sim.show(AdKind::RewardedVideo, 0);
    EXPECT_FALSE(sim.isReady(AdKind::RewardedVideo));
    EXPECT_FALSE(sim.isReady(AdKind::Interstitial));
    // A second show during the first fails by itself and leaves the running video alone. The poll
    // returns both reports in the order of the calls. At 5 s the video ends, and the rewarded kind
    // is ready again.
    sim.show(AdKind::Interstitial, 1);
    EXPECT_EQ(describe(sim.poll(1)), "rewardedVideo.shown interstitial.showFailed");
    (void)sim.poll(5);
    EXPECT_TRUE(sim.isReady(AdKind::RewardedVideo));
}

// Nothing has been loaded, so both calls report showFailed, and the banner does not count as
// visible.
TEST(AdSimulation, ShowingBeforeInitialisingFails) {
    AdSimulation sim;
    sim.show(AdKind::RewardedVideo, 0);
    sim.showBanner();
    EXPECT_EQ(describe(sim.poll(0)), "rewardedVideo.showFailed banner.showFailed");
    EXPECT_FALSE(sim.bannerVisible());
}

TEST(AdSimulation, ClosingEarlyGivesNoRewardAndClosingAfterTheCountdownDoes) {
    AdSimulation early;
    early.initialize();
    (void)early.poll(0);
    early.show(AdKind::RewardedVideo, 0);
    (void)early.poll(0);
    // The countdown is 5 s from the show at 0, so 2 s remain at 3.0. Closing then drops the reward
    // but still loads the next ad.
    EXPECT_NEAR(early.remaining(3.0), 2.0, 1e-9);
    early.close(3.0);
    EXPECT_EQ(describe(early.poll(3.0)), "rewardedVideo.closed rewardedVideo.loaded");
    EXPECT_FALSE(early.showing());

    // A press on close in the frame the countdown ends still counts as watched.
    AdSimulation late;
    late.initialize();
    (void)late.poll(0);
    late.show(AdKind::RewardedVideo, 0);
    (void)late.poll(0);
    // close() comes before the poll at 5.0, so the simulation has not yet reported the end of the
    // countdown when it is closed.
    late.close(5.0);
    EXPECT_EQ(describe(late.poll(5.0)),
              "rewardedVideo.finished rewardedVideo.closed rewardedVideo.loaded");
}

TEST(AdSimulation, ClicksGoToTheShowingAdOrTheBanner) {
    AdSimulation sim;
    sim.initialize();
    (void)sim.poll(0);
    // Leaves no report behind: the poll below starts with "banner.shown".
    sim.click(); // nothing shows
    sim.showBanner();
    sim.showBanner(); // already visible: reported once
    sim.click();
    EXPECT_EQ(describe(sim.poll(0)), "banner.shown banner.clicked");
    // The banner is still visible here, but the full-screen ad is in front and takes the click.
    sim.show(AdKind::Interstitial, 0);
    sim.click();
    EXPECT_EQ(describe(sim.poll(0)), "interstitial.shown interstitial.clicked");
    sim.hideBanner();
    EXPECT_FALSE(sim.bannerVisible());
}

// A banner without an ad reports loadFailed, whereas showing a full-screen ad under the same
// outcome reports showFailed.
TEST(AdSimulation, BannerFillFollowsTheOutcome) {
    const std::pair<AdOutcome, std::string> cases[] = {{AdOutcome::Ready, "banner.shown"},
                                                       {AdOutcome::CloseEarly, "banner.shown"},
                                                       {AdOutcome::Fail, "banner.showFailed"},
                                                       {AdOutcome::None, "banner.loadFailed"}};
    for (const auto& [outcome, expected] : cases) {
        AdSimulation sim(outcome);
        sim.initialize();
        (void)sim.poll(0);
        sim.showBanner();
        EXPECT_EQ(describe(sim.poll(0)), expected) << adOutcomeName(outcome);
    }
}

TEST(AdSimulation, AChangedOutcomeAppliesFromTheNextShow) {
    AdSimulation sim(AdOutcome::Ready);
    sim.initialize();
    (void)sim.poll(0);
    sim.show(AdKind::RewardedVideo, 0);
    // The change comes before the first poll of the running video, which still keeps the outcome
    // it was shown with. Under CloseEarly it would have closed at 2 s without "finished".
    sim.setOutcome(AdOutcome::CloseEarly);
    Timeline tl;
    tl.run(sim, 0, 6);
    EXPECT_EQ(tl.events(), "shown finished closed loaded");
}

TEST(AdTypes, OutcomeAndEventNames) {
    EXPECT_EQ(parseAdOutcome("ready"), AdOutcome::Ready);
    EXPECT_EQ(parseAdOutcome("none"), AdOutcome::None);
    EXPECT_EQ(parseAdOutcome("close-early"), AdOutcome::CloseEarly);
    EXPECT_EQ(parseAdOutcome("fail"), AdOutcome::Fail);
    // Matching is by exact case, and an unknown word gives an empty result rather than a default;
    // falling back to Ready is left to the caller.
    EXPECT_FALSE(parseAdOutcome("Ready"));
    // These spellings are what handlers' records and the trace are compared with in the service's
    // tests, so renaming one breaks those too.
    const std::pair<AdEvent, const char*> names[] = {
        {AdEvent::Shown, "shown"},           {AdEvent::Finished, "finished"},
        {AdEvent::Closed, "closed"},         {AdEvent::Clicked, "clicked"},
        {AdEvent::ShowFailed, "showFailed"}, {AdEvent::Loaded, "loaded"},
        {AdEvent::LoadFailed, "loadFailed"}, {AdEvent::Purchase, "purchase"}};
    for (auto [e, n] : names)
        EXPECT_EQ(adEventName(e), n);
}

} // namespace
