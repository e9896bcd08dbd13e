// The ad facade on a small fixture scene: both request kinds and what each video outcome
// leads to (time scale, music, reward), the reward dispatch table, the interstitial and
// banner operations, the handlers' debug lines, and Instance's search and cache.
#include "AdsTestScenes.hpp"

#include "game/ads/AdsManager.hpp"
#include "game/data/Constants.hpp"

#include "engine/core/frame/Engine.hpp"
#include "engine/services/PlayerPrefs.hpp"
#include "engine/services/Time.hpp"

#include <gtest/gtest.h>

#include <climits>

namespace {

using engine::AdEvent;
using engine::AdKind;
using engine::AdOutcome;
using engine::LogLevel;
using engine::PlayerPrefs;
using game::ads::AdsManager;
using game::data::Constants;
using game::data::Rewards;

// Matched whole by infoCount, prefix included, so a change of wording in the service's line makes
// the count drop to 0.
constexpr const char* kNotCached = "[AdService] Reward video ad has not been cached.";
// The object name in facadeScene() that carries the AudioSource; soundCount compares it with the
// "obj" of each traced sound event.
constexpr const char* kMusic = "MenuMusic";

// A started facade scene: consent answered earlier, music playing.
class AdsFacade : public ::testing::Test {
protected:
    // The harness is built first, in the initialiser list, and the consent is stored before the
    // scene loads so that the manager finds it already answered.
    AdsFacade() : h(adstest::options()) {
        PlayerPrefs::setInt("isConsentYes", 1);
        const std::string error = h.loadScene(adstest::facadeScene(), "facade");
        // ASSERT macros return from the function and so cannot be used in a constructor.
        // ADD_FAILURE only records the failure; the test body still runs after it.
        if (!error.empty())
            ADD_FAILURE() << error;
        // These frames let the menu start its music and show its banner, which is why later counts
        // begin at one "play" and one "showBanner".
        h.runFrames(2);
        // A warning or error from the set-up itself would blur the tests that look for such lines,
        // so everything above Info fails the test here.
        for (const auto& l : engine::Log::lines())
            if (l.level != LogLevel::Info)
                ADD_FAILURE() << "the fixture logged: " << l.text;
    }

    // Instance() may answer none, and this dereferences it unchecked, so it is only for tests
    // where the fixture scene holds a manager.
    AdsManager& ads() { return *AdsManager::Instance(); }
    // Runs until the video requested now has been reported finished (5 s of real time).
    void watchToTheEnd() { h.runSeconds(5.2); }

    // Declared before the reward rows, so it is built before them and destroyed after them.
    engine::testing::Harness h;
    // Lets a test put its own hook behind a reward type or a music controller, to see when the
    // dispatch table calls it.
    rewardtest::RewardRows rows;
};

// Follows one pausing request through request, shown report, waiting and finish, checking at each
// stage what has changed and what has not yet.
TEST_F(AdsFacade, PausingRequestStopsTimeAndMusicThenFinishedRestoresBothAndGrants) {
    ASSERT_EQ(adstest::soundCount(h, kMusic, "play"), 1);
    ads().ShowRewardedAdd("cashandgold", 0);
    // The pending reward is a static of the class, set by the request itself and read when the
    // video finishes.
    EXPECT_EQ(AdsManager::rewardType, "cashandgold");
    EXPECT_EQ(engine::Time::timeScale(), 0.0f);
    EXPECT_EQ(adstest::soundCount(h, kMusic, "stop"), 1);
    auto shows = adstest::adOps(h, "showRewardedVideo");
    ASSERT_EQ(shows.size(), 1u);
    EXPECT_TRUE(shows[0]["arg"].is_null()) << "the pausing request names no placement";

    // The service reports in a later frame than the request, so the shown lines are looked for
    // only after frames have run.
    h.runFrames(2);
    EXPECT_EQ(adstest::infoCount("[AdService] RewardVideoDelegate:shown\n"), 1);
    EXPECT_EQ(adstest::infoCount("[AdService] Reward video advertising has shown successful."), 1);
    // Two frames and 4 s are still short of the 5 s a video lasts, so neither time nor balance may
    // have moved.
    h.runSeconds(4.0);
    EXPECT_EQ(engine::Time::timeScale(), 0.0f) << "still watching";
    EXPECT_FALSE(PlayerPrefs::hasKey("Coins"));

    watchToTheEnd();
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
    EXPECT_EQ(adstest::soundCount(h, kMusic, "play"), 2) << "music restarted";
    EXPECT_EQ(adstest::infoCount("[AdService] Reward video advertising has been played finish, "
                                 "give rewards to the player."),
              1);
    // Coins read directly (absent is 0), cash through its accessor (absent is 100).
    EXPECT_EQ(PlayerPrefs::getInt("Coins"), 50);
    // 100 for the absent balance plus 300 from the reward gives 400; the coins go from 0 to 50.
    EXPECT_EQ(Constants::Cash(), 400);
    // The whole list is compared, so a second pause or a second resume would fail as well as a
    // missing one.
    EXPECT_EQ(adstest::timeScales(h), (std::vector<float>{0.0f, 1.0f}));
}

// The counterpart of the pausing request: it takes an amount, names a placement, answers whether a
// video was shown, and leaves time and music alone while the video plays.
TEST_F(AdsFacade, NonPausingRequestShowsLevelsPlacementAndKeepsTimeRunning) {
    EXPECT_TRUE(ads().ShowRewardedAd("cash", 70));
    EXPECT_EQ(AdsManager::rewardType, "cash");
    EXPECT_EQ(AdsManager::reward, 70);
    auto shows = adstest::adOps(h, "showRewardedVideo");
    ASSERT_EQ(shows.size(), 1u);
    EXPECT_EQ(shows[0]["arg"], "Levels");
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
    EXPECT_EQ(adstest::soundCount(h, kMusic, "stop"), 0);

    watchToTheEnd();
    EXPECT_TRUE(adstest::timeScales(h).empty()) << "the time scale is never touched";
    // Nothing was stopped, yet a finished video starts the music again.
    EXPECT_EQ(adstest::soundCount(h, kMusic, "play"), 2);
    // The absent balance of 100 plus the requested 70.
    EXPECT_EQ(Constants::Cash(), 170) << "the free-cash amount is paid on a finished video";
}

// Both grants would pass INT_MAX if simply added: INT_MAX - 100 plus 300 cash, and INT_MAX - 10
// plus 50 coins. The balances have to stop at INT_MAX instead of wrapping to a negative number.
TEST_F(AdsFacade, RewardsAtTheTopOfTheRangeKeepTheBalances) {
    PlayerPrefs::setInt("Cash", INT_MAX - 100);
    PlayerPrefs::setInt("Coins", INT_MAX - 10);
    ads().ShowRewardedAdd("cashandgold", 0);
    watchToTheEnd();
    EXPECT_EQ(Constants::Cash(), INT_MAX);
    EXPECT_EQ(PlayerPrefs::getInt("Coins"), INT_MAX);
    // The largest amount on top of a full balance is the extreme case of the sum. It also needs
    // the next video to be ready, which the time left over after the first one allows.
    EXPECT_TRUE(ads().ShowRewardedAd("cash", INT_MAX));
    watchToTheEnd();
    EXPECT_EQ(Constants::Cash(), INT_MAX);
}

// With no video ready a request fails at once, yet it has already replaced the pending type and
// amount, as the two requests in a row show.
TEST_F(AdsFacade, NoVideoReadyWritesTheLineKeepsEverythingRunningAndStillReplacesTheReward) {
    adstest::service().setOutcome(AdOutcome::None);
    ads().ShowRewardedAdd("time", 0);
    EXPECT_EQ(AdsManager::rewardType, "time");
    EXPECT_FALSE(ads().ShowRewardedAd("cash", 5));
    EXPECT_EQ(AdsManager::rewardType, "cash");
    EXPECT_EQ(AdsManager::reward, 5);
    EXPECT_FALSE(ads().IsRewardedAd());
    // One line for each of the two requests; asking IsRewardedAd() in between adds none.
    EXPECT_EQ(adstest::infoCount(kNotCached), 2);
    EXPECT_TRUE(adstest::adOps(h, "showRewardedVideo").empty());
    EXPECT_TRUE(adstest::timeScales(h).empty());
    // Longer than a video lasts, so a grant that came late for the pending reward would show up in
    // the checks below.
    h.runSeconds(6);
    EXPECT_EQ(adstest::soundCount(h, kMusic, "stop"), 0);
    EXPECT_FALSE(PlayerPrefs::hasKey("Cash"));
}

// An early close undoes the pause but not the music stop: time returns to 1, while the stop is
// followed by no second "play".
TEST_F(AdsFacade, VideoClosedEarlyResumesTimeGrantsNothingAndLeavesTheMusicOff) {
    adstest::service().setOutcome(AdOutcome::CloseEarly);
    ads().ShowRewardedAdd("cashandgold", 0);
    // Runs past the 5 s of a full video, to show that the finish is not reported after the close.
    h.runSeconds(8);
    EXPECT_EQ(adstest::infoCount("[AdService] RewardVideoDelegate:closed\n"), 1);
    EXPECT_EQ(adstest::infoCount("[AdService] Reward video advertising has been closed."), 1);
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
    EXPECT_FALSE(PlayerPrefs::hasKey("Coins"));
    EXPECT_FALSE(PlayerPrefs::hasKey("Cash"));
    EXPECT_EQ(adstest::soundCount(h, kMusic, "play"), 1) << "only the menu's own start";
    EXPECT_EQ(adstest::soundCount(h, kMusic, "stop"), 1);
}

// The same result as the scripted early close, but through the close button one second into a
// running video.
TEST_F(AdsFacade, ClosingByHandBeforeTheEndGrantsNothing) {
    ads().ShowRewardedAdd("cashandgold", 0);
    h.runSeconds(1);
    adstest::service().pressClose();
    // The close, too, is reported in a later frame, so time resumes only after these.
    h.runFrames(2);
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
    EXPECT_FALSE(PlayerPrefs::hasKey("Coins"));
}

TEST_F(AdsFacade, FailedVideoLogsTheErrorTextAndResumesTimeWithoutReward) {
    adstest::service().setOutcome(AdOutcome::Fail);
    ads().ShowRewardedAdd("cashandgold", 0);
    // The request pauses before the failure is known; the failure report must therefore undo the
    // pause, or the game would stay frozen.
    EXPECT_EQ(engine::Time::timeScale(), 0.0f);
    h.runFrames(2);
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
    // The handler's own line puts the error text after a line break, while the second line below
    // carries it in a sentence.
    EXPECT_EQ(adstest::infoCount(
                  "[AdService] RewardVideoDelegate:showFailed\nThe ad could not be played."),
              1);
    EXPECT_EQ(adstest::infoCount("[AdService] Reward video advertising show failed, the error "
                                 "message:The ad could not be played."),
              1);
    // Outlasts a full video, so that no reward or music restart can follow the failure unnoticed.
    h.runSeconds(6);
    EXPECT_FALSE(PlayerPrefs::hasKey("Coins"));
    EXPECT_EQ(adstest::soundCount(h, kMusic, "play"), 1);
}

// There is one pending reward, not a queue. The first video plays to its end, but what it pays is
// the second request's reward.
TEST_F(AdsFacade, OnlyTheSecondOfTwoRequestsIsGranted) {
    ads().ShowRewardedAdd("cashandgold", 0);
    // The first video is showing, so the second request finds none ready — but it is
    // the pending reward now.
    EXPECT_FALSE(ads().ShowRewardedAd("cash", 7));
    watchToTheEnd();
    EXPECT_FALSE(PlayerPrefs::hasKey("Coins"));
    // The absent balance of 100 plus 7; the 300 cash and 50 coins of the first request are lost.
    EXPECT_EQ(Constants::Cash(), 107);
}

TEST_F(AdsFacade, RewardTypesWithoutEffectGrantNothingButRestartTheMusic) {
    // Besides types that grant nothing, the list holds near misses: "Cash" shows that case counts,
    // "timeX" that a longer name does not match by its beginning, and "" that an empty type is
    // accepted.
    for (const char* type : {"gold", "continue", "Cash", "timeX", ""}) {
        SCOPED_TRACE(type);
        // The trace keeps growing over the loop, so each round is measured against its own
        // starting count.
        const int playsBefore = adstest::soundCount(h, kMusic, "play");
        ads().ShowRewardedAdd(type, 0);
        watchToTheEnd();
        h.runFrames(2); // the next video loads
        EXPECT_EQ(adstest::soundCount(h, kMusic, "play"), playsBefore + 1);
        EXPECT_EQ(engine::Time::timeScale(), 1.0f);
    }
    EXPECT_FALSE(PlayerPrefs::hasKey("Cash"));
    EXPECT_FALSE(PlayerPrefs::hasKey("Coins"));
    // A type without effect passes silently, unlike a known type whose target is missing, which
    // warns.
    EXPECT_FALSE(h.logged(LogLevel::Warning, "reward has no target"));
}

TEST_F(AdsFacade, UnlockSkinRaisesTheNamedCounterThenTellsTheSelectionScreen) {
    int told = 0;
    // The hook runs inside the grant, so the check in it sees the counter as the selection screen
    // would: already raised from 2 to 3.
    rows.grant("unlockSkin", [&] {
        ++told;
        EXPECT_EQ(PlayerPrefs::getInt("skin3Ads"), 3) << "counted before the screen is told";
    });
    // The reward does not carry the skin; this preference holds the key of the counter to raise.
    PlayerPrefs::setString("unlockKey", "skin3Ads");
    PlayerPrefs::setInt("skin3Ads", 2);
    ads().ShowRewardedAdd("unlockSkin", 0);
    watchToTheEnd();
    EXPECT_EQ(told, 1);

    // An absent counter counts from 0.
    PlayerPrefs::setString("unlockKey", "skin4Ads");
    ads().ShowRewardedAdd("unlockSkin", 0);
    watchToTheEnd();
    EXPECT_EQ(PlayerPrefs::getInt("skin4Ads"), 1);
    EXPECT_EQ(told, 2);
}

// Each of these types depends on something outside the facade. When that is absent the grant ends
// in a warning, and time still resumes.
TEST_F(AdsFacade, RewardsWhoseTargetIsNotInTheBuildWarnAndGoOn) {
    struct Case {
        std::string type;
        std::string target;
    };
    const std::vector<Case> cases = {{"unlockSkin", "the character selection screen"},
                                     {"runRevive", "the run's manager"},
                                     {"pass", "the match's manager"}};
    PlayerPrefs::setString("unlockKey", "skin1Ads");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // An empty function leaves the reward type without a target for this round.
        rows.grant(c.type, {});
        ads().ShowRewardedAdd(c.type, 0);
        watchToTheEnd();
        h.runFrames(2); // the next video loads
        EXPECT_TRUE(adstest::hasLine(LogLevel::Warning,
                                     "[AdService] The \"" + c.type + "\" reward has no target: " +
                                         c.target + " is not in this build; nothing is granted."));
        EXPECT_EQ(engine::Time::timeScale(), 1.0f);
    }
    // Of the three types only unlockSkin raises the counter, and it does so before looking for its
    // target; hence 1 and not 0.
    EXPECT_EQ(PlayerPrefs::getInt("skin1Ads"), 1) << "the unlock is counted all the same";
}

TEST_F(AdsFacade, RunReviveReachesTheRunAndMusicGoesMenuRunMatch) {
    // Both music hooks and the revive hook write to this one list, which makes their relative
    // order visible.
    std::vector<std::string> order;
    bool runLoaded = true;
    // The exists hook reads runLoaded by reference, so setting it to false further down makes the
    // run disappear without replacing the hooks.
    rows.music(Rewards::Controller::run, {.exists = [&] { return runLoaded; },
                                          .stopSound = [&] { order.push_back("run.stop"); },
                                          .startSound = [&] { order.push_back("run.start"); }});
    rows.grant("runRevive", [&] { order.push_back("revive"); });
    // Drops the events of the fixture's start, so the sound count below covers only this request.
    engine::Engine::current().trace().clearEvents();

    ads().ShowRewardedAdd("runRevive", 0);
    // The menu stops before the run (its stop event is traced before the run hook runs).
    EXPECT_EQ(adstest::soundCount(h, kMusic, "stop"), 1);
    EXPECT_EQ(order, (std::vector<std::string>{"run.stop"}));
    watchToTheEnd();
    // The run's music starts again before the revive is granted.
    EXPECT_EQ(order, (std::vector<std::string>{"run.stop", "run.start", "revive"}));

    // A run that is no longer loaded is left alone.
    runLoaded = false;
    h.runFrames(2);
    // "gold" grants nothing, so any new entry in the list could only come from the run's music
    // hooks.
    ads().ShowRewardedAdd("gold", 0);
    watchToTheEnd();
    // Still the three earlier entries: neither stop nor start is called once exists answers false.
    EXPECT_EQ(order.size(), 3u);
}

// An interstitial grants nothing, but its close restarts the music, where a rewarded video closed
// early leaves it off.
TEST_F(AdsFacade, InterstitialPausesAndItsCloseRestoresTimeAndMusic) {
    ads().ShowInterstitial_Vumo();
    EXPECT_EQ(engine::Time::timeScale(), 0.0f);
    EXPECT_EQ(adstest::soundCount(h, kMusic, "stop"), 1);
    EXPECT_EQ(adstest::adOps(h, "showInterstitial").size(), 1u);
    h.runSeconds(5.2);
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
    EXPECT_EQ(adstest::soundCount(h, kMusic, "play"), 2);
    // The lines are compared letter by letter, spelling included, so a correction on one side has
    // to be made on both.
    EXPECT_EQ(adstest::infoCount("[AdService] InterstitialAdDelegate:shown\n"), 1);
    EXPECT_EQ(adstest::infoCount("[AdService] Interstital advertising has been shown."), 1);
    EXPECT_EQ(adstest::infoCount("[AdService] InterstitialAdDelegate:closed\n"), 1);
    EXPECT_EQ(adstest::infoCount("[AdService] Interstital advertising has been closed."), 1);

    // With nothing to show, the request writes its line and does not pause, since no close would
    // come to resume time.
    adstest::service().setOutcome(AdOutcome::None);
    ads().ShowInterstitial_Vumo();
    EXPECT_EQ(adstest::infoCount("[AdService] Interstitial ad has not been cached."), 1);
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
}

// A failed interstitial restarts the music as a closed one does; a failed rewarded video does not.
TEST_F(AdsFacade, FailedInterstitialRestoresTimeAndMusic) {
    adstest::service().setOutcome(AdOutcome::Fail);
    ads().ShowInterstitial_Vumo();
    h.runFrames(2);
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
    EXPECT_EQ(adstest::soundCount(h, kMusic, "play"), 2);
    EXPECT_EQ(adstest::infoCount("[AdService] Interstital advertising show failed, the error "
                                 "message:The ad could not be played."),
              1);
}

TEST_F(AdsFacade, EveryHandlerWritesItsLinesForEveryEvent) {
    struct Case {
        AdKind kind;
        AdEvent event;
        std::string error;
        // The expected lines without the "[AdService] " prefix, in the order written.
        std::vector<std::string> lines;
    };
    // Closed, clicked and show-failed events write a delegate line and a sentence; purchase and
    // load-failed write the delegate line alone.
    const std::vector<Case> cases = {
        {AdKind::Banner,
         AdEvent::Closed,
         "",
         {"BannerdDelegate:closed\n", "Banner advertising has been closed."}},
        {AdKind::Banner,
         AdEvent::Clicked,
         "",
         {"BannerdDelegate:clicked\n", "Banner advertising has been clicked."}},
        {AdKind::Banner,
         AdEvent::ShowFailed,
         "no fill",
         {"BannerdDelegate:showFailed\nno fill",
          "Banner advertising show failed, the error message:no fill"}},
        {AdKind::Banner, AdEvent::Purchase, "", {"BannerdDelegate:purchase\n"}},
        {AdKind::Interstitial,
         AdEvent::Clicked,
         "",
         {"InterstitialAdDelegate:clicked\n", "Interstital advertising has been clicked."}},
        {AdKind::Interstitial, AdEvent::LoadFailed, "x", {"InterstitialAdDelegate:loadFailed\nx"}},
        {AdKind::RewardedVideo,
         AdEvent::Clicked,
         "",
         {"RewardVideoDelegate:clicked\n", "Reward video advertising has been clicked."}},
        {AdKind::RewardedVideo, AdEvent::Purchase, "", {"RewardVideoDelegate:purchase\n"}},
    };
    for (const Case& c : cases) {
        engine::Log::clear();
        // Reports the event directly, without an ad on screen, so each handler is reached on its
        // own; the frame after it delivers the report.
        adstest::service().report(c.kind, c.event, c.error);
        h.runFrames(1);
        std::vector<std::string> facadeLines;
        // Other lines may carry the same prefix, so only handler lines are kept, known by
        // "Delegate:" or "advertising". The 12 cut off is the length of "[AdService] ".
        for (const auto& l : engine::Log::lines())
            if (l.text.rfind("[AdService] ", 0) == 0 &&
                (l.text.find("Delegate:") != std::string::npos ||
                 l.text.find("advertising") != std::string::npos))
                facadeLines.push_back(l.text.substr(12));
        EXPECT_EQ(facadeLines, c.lines);
    }
    // The table includes a banner's close and a banner's failure, so this also shows that banners
    // never change the time scale.
    EXPECT_TRUE(adstest::timeScales(h).empty()) << "only closes and failures touch the time";
}

TEST_F(AdsFacade, BannerOperationsReachTheService) {
    ads().ShowBannerDelay();
    ads().HideBanner_Vumo();
    ads().ShowBanner_Vumo();
    // Read before any frame has run: ShowBannerDelay() sets the position and shows the banner at
    // once, within the call.
    const auto ops = adstest::adOpNames(h);
    std::vector<std::string> banner;
    for (const auto& op : ops)
        if (op == "setBannerPosition" || op == "showBanner" || op == "hideBanner")
            banner.push_back(op);
    // The menu's own start showed it once before.
    EXPECT_EQ(banner, (std::vector<std::string>{"showBanner", "setBannerPosition", "showBanner",
                                                "hideBanner", "showBanner"}));
    EXPECT_EQ(adstest::adOps(h, "setBannerPosition")[0]["arg"], "bottom");
    h.runFrames(1);
    // Counts the reports and not the requests: three showBanner operations are traced, but shown
    // is reported twice, once of them for the menu's start.
    EXPECT_EQ(adstest::infoCount("[AdService] BannerdDelegate:shown\n"), 2);
    EXPECT_EQ(adstest::infoCount("[AdService] Banner advertising has been shown."), 2);
}

TEST_F(AdsFacade, ShowAddsShowsNothingLogEventWritesItsLinePrivacyPolicyOpensTheSetting) {
    // Compared with the count after ShowAdds(), since the fixture's start has already left ad
    // events in the trace.
    const auto before = h.events("ad").size();
    ads().ShowAdds();
    EXPECT_EQ(h.events("ad").size(), before);
    ads().LogEvent("anything");
    // The whole line is matched, so the argument given to LogEvent() does not appear in it.
    EXPECT_TRUE(adstest::hasLine(LogLevel::Info, "LogSentByolvex"));
    ads().privacyPolicy();
    const auto urls = h.events("url");
    ASSERT_EQ(urls.size(), 1u);
    // The address comes from the privacyPolicyUrl field in facadeScene().
    EXPECT_EQ(urls[0]["url"], "https://policy.example.com/ads");
}

TEST_F(AdsFacade, InstanceCachesTheFirstAndKeepsItWhenAnotherAppears) {
    engine::Ref<AdsManager> first = AdsManager::Instance();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->gameObject().name(), "AdsManager");
    EXPECT_TRUE(AdsManager::instance == first);

    // Loading the start scene again brings a second one; Instance stays with the first,
    // while the newest handler serves the class-wide pending reward.
    engine::SceneManager::loadScene("start");
    h.runFrames(2);
    int managers = 0;
    // Counts over the whole engine. Two managers means that the first one outlived the scene
    // change.
    engine::Engine::current().forEachObject([&](engine::GameObject& o) {
        if (o.getComponent<AdsManager>())
            ++managers;
    });
    EXPECT_EQ(managers, 2);
    EXPECT_TRUE(AdsManager::Instance() == first);
    // One registration per manager; the later one replaces the first as the receiver of reports.
    EXPECT_EQ(adstest::adOps(h, "setRewardedVideoHandler").size(), 2u);
    // Requested through the old manager and reported to the new one. It works because the pending
    // reward is static, and 50 coins show it is paid once.
    first->ShowRewardedAdd("cashandgold", 0);
    watchToTheEnd();
    EXPECT_EQ(PlayerPrefs::getInt("Coins"), 50);
}

// Uses no fixture, because it needs a scene without a manager. It goes through an empty search,
// the warning variant, and a manager added later.
TEST(AdsInstance, SearchesWhenNothingIsCachedAndAnswersNoneWithoutAManager) {
    engine::testing::Harness h(adstest::options());
    ASSERT_EQ(h.loadSceneText(R"({ "objects": [ { "name": "Empty" } ] })"), "");
    h.runFrames(1);
    EXPECT_FALSE(AdsManager::Instance());
    // The name passed in is used only for the warning, which tells which call was skipped.
    EXPECT_FALSE(AdsManager::instanceOrWarn("ShowBanner_Vumo"));
    EXPECT_TRUE(h.logged(LogLevel::Warning, "ShowBanner_Vumo is skipped"));

    PlayerPrefs::setInt("isConsentYes", 1);
    engine::GameObject& obj = engine::createGameObject("LateAds");
    obj.addComponent<AdsManager>();
    // Creating a manager does not fill the cache; the first Instance() call after it searches and
    // stores what it finds.
    EXPECT_FALSE(AdsManager::instance) << "nothing cached until asked";
    ASSERT_TRUE(AdsManager::Instance());
    EXPECT_EQ(AdsManager::instance->gameObject().name(), "LateAds");
}

} // namespace
