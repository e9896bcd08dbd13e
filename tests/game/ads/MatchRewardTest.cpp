// The match's rewards through the facade, on the real start and match scenes: the offer's
// request pauses the match and its music, and a video watched to the end grants extra
// time, the speed run or the bomb pass; a video closed early or failed grants nothing.
#include "AdsTestScenes.hpp"

#include "game/ads/AdsManager.hpp"
#include "game/match/BombController.hpp"
#include "game/match/Manager.hpp"

#include "engine/core/frame/SceneManager.hpp"
#include "engine/services/PlayerPrefs.hpp"
#include "engine/services/Time.hpp"

#include <gtest/gtest.h>

namespace {

using engine::AdOutcome;
using engine::PlayerPrefs;
using game::match::Manager;

constexpr const char* kMatchMusic = "Audio/Music";
constexpr double kOneFrame = 1.0 / 60 + 1e-4; // the clock ticks once in the granting frame

// Launches through the start scene (so the facade exists), goes on from the menu to the
// match and lets its countdown finish.
class MatchReward : public ::testing::Test {
protected:
    MatchReward() : h(adstest::options()) {
        PlayerPrefs::setInt("isConsentYes", 1);
        PlayerPrefs::setInt("tutorial", 1);
        if (auto e = h.loadSceneFile("start"); !e.empty())
            ADD_FAILURE() << e;
        // The start scene hands over to the menu; the match then replaces the menu.
        if (!h.runUntil([] { return engine::SceneManager::activeScene().name() == "menu"; }, 5))
            ADD_FAILURE() << "the start scene did not move on";
        engine::SceneManager::loadScene("match");
        const bool loaded =
            h.runUntil([] { return engine::SceneManager::activeScene().name() == "match"; }, 2);
        if (!loaded)
            ADD_FAILURE() << "the match did not load";
        h.runSeconds(6);
    }

    Manager& match() { return *Manager::instance; }
    // Runs until the video's end has given the time back.
    bool watchToTheEnd() {
        return h.runUntil([] { return engine::Time::timeScale() == 1.0f; }, 6);
    }
    int musicPlays() { return adstest::soundCount(h, kMatchMusic, "play"); }
    int musicStops() { return adstest::soundCount(h, kMatchMusic, "stop"); }

    engine::testing::Harness h;
};

TEST_F(MatchReward, ExtraTimeAfterAWatchedVideo) {
    ASSERT_TRUE(Manager::instance);
    match().currentTime = 2;
    const int plays = musicPlays();
    match().rewardAd("time");
    EXPECT_EQ(game::ads::AdsManager::rewardType, "time");
    EXPECT_EQ(engine::Time::timeScale(), 0.0f);
    EXPECT_EQ(musicStops(), 1);

    h.runSeconds(3);
    EXPECT_FLOAT_EQ(match().currentTime, 2) << "the clock stands still during the video";
    ASSERT_TRUE(watchToTheEnd());
    EXPECT_EQ(musicPlays(), plays + 1);
    EXPECT_NEAR(match().currentTime, match().timeInSeconds - 40, kOneFrame);
}

TEST_F(MatchReward, SpeedRunAfterAWatchedVideo) {
    ASSERT_TRUE(Manager::instance);
    match().rewardAd("run");
    ASSERT_TRUE(watchToTheEnd());
    EXPECT_NEAR(match().currentTime, match().timeInSeconds - 40, kOneFrame);
    EXPECT_TRUE(match().runBtn->activeSelf());
    EXPECT_FALSE(match().jostick->activeSelf());
    h.runSeconds(10.1);
    EXPECT_FALSE(match().runBtn->activeSelf()) << "the speed run lasts 10 s";
}

TEST_F(MatchReward, BombPassAfterAWatchedVideo) {
    ASSERT_TRUE(Manager::instance);
    auto& player = *match().players[0];
    player.bomber = true;
    match().rewardAd("pass");
    h.runSeconds(5.2);
    EXPECT_FALSE(player.bomber) << "the player's bomb went to another character";
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
}

TEST_F(MatchReward, ClosedEarlyOrFailedGrantsNothingAndTheMusicStaysOff) {
    for (AdOutcome outcome : {AdOutcome::CloseEarly, AdOutcome::Fail}) {
        SCOPED_TRACE(engine::adOutcomeName(outcome));
        ASSERT_TRUE(Manager::instance);
        adstest::service().setOutcome(outcome);
        match().currentTime = 50;
        const int plays = musicPlays();
        match().rewardAd("time");
        h.runSeconds(6);
        EXPECT_EQ(engine::Time::timeScale(), 1.0f);
        EXPECT_LT(match().currentTime, 50) << "the clock runs on from where it was";
        EXPECT_GT(match().currentTime, 40);
        EXPECT_EQ(musicPlays(), plays);
        match().startSound();
    }
}

TEST_F(MatchReward, NoVideoReadyShowsTheLossAtOnce) {
    ASSERT_TRUE(Manager::instance);
    adstest::service().setOutcome(AdOutcome::None);
    match().rewardAd("time");
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
    EXPECT_TRUE(match().overPanel->activeSelf());
    EXPECT_EQ(musicStops(), 0);
}

} // namespace
