// The revive offer: the pause and the offer two seconds after a fall, its count-down, bar,
// text and no-thanks button, the video through the ad facade with each outcome of the
// scripted service, the revive at the revive point, and the offer running out.
#include "RunTestSupport.hpp"

#include "game/ads/AdsManager.hpp"
#include "game/run/adForRevive.hpp"

#include "engine/adservice/ScriptedAdService.hpp"
#include "engine/core/base/Log.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/kit/FollowCamera.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/services/Time.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"

#include <glm/gtc/quaternion.hpp>

namespace {

using namespace run_test;
using engine::AdOutcome;
using engine::LogLevel;
using game::run::adForRevive;

constexpr const char* kPanel = "Canvas/RevivePanel";
constexpr const char* kPopUp = "Canvas/RevivePanel/PopUp";
constexpr const char* kNoThanks = "Canvas/RevivePanel/PopUp/NoThanksBtn";
constexpr const char* kLosePanel = "Canvas/LosePanel";

// A run in its race whose player has just fallen into a revive zone; the offer opens two
// seconds later.
struct Fallen {
    explicit Fallen(RunOptions options = {}) : f(std::move(options)) {
        f.runToTheRace();
        f.manager().enableReviePanel();
        fell = engine::Time::time();
    }
    adForRevive& offer() { return *f.h().component<adForRevive>(kPanel); }
    // Runs until the offer shows.
    void openOffer() {
        f.runUntil([&] { return f.shown(kPanel); }, 3, "the revive offer");
    }
    // Presses the offer's video button and runs the frame that handles it.
    void pressWatch() {
        f.h().component<engine::Button>("Canvas/RevivePanel/PopUp/WatchBtn")->press();
        f.h().runFrames(1);
    }
    RunFixture f;
    double fell = 0;
};

TEST(RunRevive, FallPausesTheRaceAndOpensTheOfferTwoSecondsLater) {
    Fallen r;
    EXPECT_FALSE(r.f.manager().startGame);
    r.openOffer();
    expectTimes(r.f.times("show", kPanel), {r.fell + 2}, "the offer");
    EXPECT_FALSE(r.offer().loosed);
    EXPECT_NEAR(r.offer().currentTime, 5, 1e-4) << "restarts at `timer` when shown";
    EXPECT_FALSE(r.f.manager().finish);
}

TEST(RunRevive, WatchedVideoRevivesAtTheRevivePointAndClosesTheOffer) {
    Fallen r({.withAds = true});
    r.openOffer();
    r.f.h().runSeconds(1);
    engine::Ref<engine::GameObject> before = r.f.manager().player;
    const int musicPlays = int(r.f.times("sound", "Audio/Music", "mode", "play").size());
    r.pressWatch();
    EXPECT_EQ(game::ads::AdsManager::rewardType, "runRevive");
    EXPECT_EQ(engine::Time::timeScale(), 0.0f);
    EXPECT_EQ(r.f.sounds("Audio/Music").back(), "stop:run_music");
    const float held = r.offer().currentTime;
    r.f.h().runSeconds(3);
    EXPECT_FLOAT_EQ(r.offer().currentTime, held) << "the offer stands still during the video";

    r.f.runUntil([] { return engine::Time::timeScale() == 1.0f; }, 4, "the video's end");
    RunManager& m = r.f.manager();
    EXPECT_TRUE(m.startGame);
    EXPECT_FALSE(r.f.shown(kPanel)) << "a revive closes the offer";
    EXPECT_EQ(int(r.f.times("sound", "Audio/Music", "mode", "play").size()), musicPlays + 1);

    // A new character at the revive point, scaled, weighed and followed; the old one gone.
    ASSERT_TRUE(m.player);
    EXPECT_NE(m.player, before);
    r.f.h().runFrames(1);
    EXPECT_FALSE(before);
    engine::Transform& t = m.player->transform();
    // In the ground plane: the scaled character is pushed up out of the floor at once.
    EXPECT_LT(glm::length(glm::vec2(t.position().x, t.position().z) - glm::vec2(3, 8)), 0.05f);
    EXPECT_NEAR(glm::degrees(glm::eulerAngles(t.rotation()).y), 90, 1);
    EXPECT_FLOAT_EQ(t.localScale().y, 2.522259f);
    EXPECT_FLOAT_EQ(m.player->getComponent<engine::Rigidbody>()->mass, 50);
    EXPECT_EQ(m.playerCam->target.get(), &t);
    EXPECT_EQ(r.f.spawned().size(), 2u);

    // The closed offer never runs out into the lose panel behind the race.
    r.f.h().runSeconds(8);
    EXPECT_FALSE(r.f.shown(kLosePanel));
    EXPECT_FALSE(m.finish);
}

TEST(RunRevive, VideoThatDoesNotFinishLeavesTheOfferRunningOutIntoTheLosePanel) {
    for (AdOutcome outcome : {AdOutcome::CloseEarly, AdOutcome::Fail, AdOutcome::None}) {
        const auto name = std::string(engine::adOutcomeName(outcome));
        Fallen r({.withAds = true});
        engine::ScriptedAdService::current()->setOutcome(outcome);
        r.openOffer();
        r.pressWatch();
        const float left = r.offer().currentTime;
        const double pressed = engine::Time::time();

        // Whatever the video did, game time moves again and the offer counts on.
        r.f.runUntil([&] { return r.offer().loosed; }, 10, "the offer's run-out");
        EXPECT_EQ(engine::Time::timeScale(), 1.0f) << name;
        EXPECT_NEAR(engine::Time::time() - pressed, left, 2 * frame) << name;
        EXPECT_FALSE(r.f.shown(kPopUp)) << name;
        EXPECT_TRUE(r.f.shown(kPanel)) << name << ": only the popup is hidden";
        const double ranOut = engine::Time::time();
        r.f.h().runSeconds(2.5);
        expectTimes(r.f.times("show", kLosePanel), {ranOut + 2}, name);

        // No revive, no result.
        EXPECT_EQ(r.f.spawned().size(), 1u) << name;
        EXPECT_FALSE(r.f.manager().startGame) << name;
        EXPECT_FALSE(r.f.manager().finish) << name;
    }
}

TEST(RunRevive, WithoutAnAdFacadeTheVideoButtonWarnsAndTheOfferRunsOut) {
    Fallen r;
    r.openOffer();
    r.pressWatch();
    EXPECT_TRUE(r.f.h().logged(LogLevel::Warning, "ShowRewardedAdd is skipped"));
    r.f.h().runSeconds(7.5);
    EXPECT_TRUE(r.f.shown(kLosePanel));
    EXPECT_FALSE(r.f.manager().finish);
}

TEST(RunRevive, OfferCountsDownOnItsBarTextAndNoThanksButton) {
    Fallen r;
    r.openOffer();
    adForRevive& o = r.offer();
    r.f.h().runFrames(1);
    EXPECT_NEAR(o.fillingBar->fillAmount(), (5 - frame) / 5, 1e-4);
    EXPECT_EQ(o.time->text(), "5");
    EXPECT_FALSE(r.f.shown(kNoThanks));

    // Whole seconds, halves to the even neighbour.
    struct Case {
        float at;
        const char* text;
    };
    for (Case c : {Case{3.5f, "4"}, Case{2.5f, "2"}, Case{1.4f, "1"}}) {
        o.currentTime = c.at + float(frame);
        r.f.h().runFrames(1);
        EXPECT_EQ(o.time->text(), c.text) << c.at;
    }

    // No-thanks from maxTime (3 s) on: not half a frame above it, shown half a frame below.
    r.f.h().find(kNoThanks)->setActive(false);
    o.currentTime = 3 + 1.5f * float(frame);
    r.f.h().runFrames(1);
    EXPECT_FALSE(r.f.shown(kNoThanks));
    o.currentTime = 3 + 0.5f * float(frame);
    r.f.h().runFrames(1);
    EXPECT_TRUE(r.f.shown(kNoThanks));

    // Reopened: the count restarts from `timer`; no-thanks stays as it was.
    r.f.h().find(kPanel)->setActive(false);
    r.f.manager().enableReviePanel();
    r.openOffer();
    EXPECT_NEAR(o.currentTime, 5, 1e-4);
    EXPECT_TRUE(r.f.shown(kNoThanks));

    // At the run-out the bar is empty and the text keeps its last value.
    r.f.runUntil([&] { return o.loosed; }, 6, "the run-out");
    EXPECT_FLOAT_EQ(o.fillingBar->fillAmount(), 0);
    EXPECT_EQ(o.time->text(), "0");

    // Opened afresh after a run-out, it runs out afresh.
    r.f.h().runSeconds(2.1);
    ASSERT_TRUE(r.f.shown(kLosePanel));
    r.f.h().find(kLosePanel)->setActive(false);
    r.f.h().find(kPanel)->setActive(false);
    r.f.h().find(kPopUp)->setActive(true);
    r.f.h().find(kPanel)->setActive(true);
    EXPECT_FALSE(o.loosed);
    r.f.h().runSeconds(7.5);
    EXPECT_FALSE(r.f.shown(kPopUp));
    EXPECT_TRUE(r.f.shown(kLosePanel));
}

TEST(RunRevive, FallAfterTheResultStillPausesAndOffers) {
    RunFixture f;
    f.runToTheRace();
    f.manager().Playerwinner();
    f.manager().enableReviePanel();
    EXPECT_FALSE(f.manager().startGame);
    f.h().runSeconds(2.1);
    EXPECT_TRUE(f.shown(kPanel));
    EXPECT_TRUE(f.shown("Canvas/WinPanel"));
}

} // namespace
