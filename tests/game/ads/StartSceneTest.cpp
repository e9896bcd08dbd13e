// The real start scene: the consent question on the first launch and its absence later,
// the first-run markers, the moment the menu follows, and the ad service's set-up.
#include "AdsTestScenes.hpp"

#include "game/ads/AdsManager.hpp"

#include "engine/core/frame/Engine.hpp"
#include "engine/input/InputScript.hpp"
#include "engine/input/InputSystem.hpp"
#include "engine/platform/Screen.hpp"
#include "engine/services/PlayerPrefs.hpp"
#include "engine/services/Time.hpp"
#include "engine/ui/Button.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace {

using engine::PlayerPrefs;
using game::ads::AdsManager;

// The tests find objects by these full scene paths, so renaming one in the start scene breaks the
// lookup. kAccept is also pasted into a JSON input script as it stands, so it must hold no
// character that JSON would need escaped.
constexpr const char* kPopup = "Canvas/ConsentPopup";
constexpr const char* kAccept = "Canvas/ConsentPopup/Panel/BtnAccept";
constexpr const char* kReject = "Canvas/ConsentPopup/Panel/BtnReject";

// Game time of the first load of `name`, if it happened.
std::optional<double> loadedAt(const engine::testing::Harness& h, std::string_view name) {
    // The first match wins, so later loads of the same scene don't move the result. An event
    // without a time gives -1.0, which still counts as loaded but misses the time checks.
    for (const auto& e : h.events("scene"))
        if (e.value("name", "") == name)
            return e.value("t", -1.0);
    return std::nullopt;
}

// The service calls of the set-up, in order, with their arguments.
std::vector<std::string> setUpCalls(const engine::testing::Harness& h) {
    std::vector<std::string> out;
    for (const auto& e : h.events("ad")) {
        const std::string op = e.value("op", "");
        // rfind with position 0 is a prefix test: "setConsent" passes, "showBanner" does not.
        // "initialize" lacks the prefix and is let in by name. Only boolean arguments are
        // appended, as "(1)" or "(0)".
        if (op.rfind("set", 0) == 0 || op == "initialize")
            out.push_back(op +
                          (e["arg"].is_boolean() ? (e["arg"].get<bool>() ? "(1)" : "(0)") : ""));
    }
    return out;
}

void pressButton(engine::testing::Harness& h, std::string_view path) {
    // ASSERT_NE leaves only this helper, which must return void for it; the calling test carries
    // on with its own checks.
    auto* button = h.component<engine::Button>(path);
    ASSERT_NE(button, nullptr) << path;
    button->press();
}

TEST(StartScene, FirstLaunchAsksForConsentAndWaitsForTheAnswer) {
    engine::testing::Harness h(adstest::options());
    ASSERT_EQ(h.loadSceneFile("start"), "");
    h.runFrames(1);

    // The default of -1 tells an absent marker from a stored one, so a 1 here was really written.
    EXPECT_EQ(PlayerPrefs::getInt("IsFirstTime", -1), 1);
    EXPECT_EQ(PlayerPrefs::getInt("IsFirstTimePlayed", -1), 1);
    EXPECT_FALSE(PlayerPrefs::hasKey("isConsentYes"));
    ASSERT_NE(h.find(kPopup), nullptr);
    EXPECT_TRUE(h.find(kPopup)->activeInHierarchy());
    EXPECT_EQ(engine::Screen::sleepTimeout(), engine::Screen::NeverSleep);
    // The facade survives the loads that follow.
    EXPECT_NE(h.engine().keptScene().findPath("AdsManager"), nullptr);

    // Far longer than both the 1 s wait after an answer and the 3 s wait of later launches, so
    // neither timer can be running behind the popup.
    h.runSeconds(20);
    EXPECT_FALSE(loadedAt(h, "menu")) << "nothing moves on before an answer";
}

TEST(StartScene, AnAnswerIsStoredAndTheMenuFollowsOneSecondLater) {
    struct Case {
        const char* button;
        int stored;
    };
    // Both cases expect the same set-up calls: the service is set up before the button is pressed,
    // so even Accept still shows "setConsent(0)" in second place.
    for (const Case c : {Case{kAccept, 1}, Case{kReject, 0}}) {
        SCOPED_TRACE(c.button);
        engine::testing::Harness h(adstest::options());
        ASSERT_EQ(h.loadSceneFile("start"), "");
        h.runSeconds(2);
        // The menu's delay is measured from this moment, not from the launch. With an answer at
        // about 2 s the menu is due at about 3 s, and the tolerance allows one frame of 1/60 s
        // plus rounding.
        const double answeredAt = engine::Time::time();
        pressButton(h, c.button);
        EXPECT_EQ(PlayerPrefs::getInt("isConsentYes", -1), c.stored);
        EXPECT_FALSE(h.find(kPopup)->activeSelf());

        h.runSeconds(1.5);
        auto menuAt = loadedAt(h, "menu");
        ASSERT_TRUE(menuAt);
        EXPECT_NEAR(*menuAt - answeredAt, 1.0, 1.0 / 60 + 1e-6);
        EXPECT_EQ(engine::SceneManager::activeScene().buildIndex(), 1);

        // The answer of this launch reaches the service only at the next one.
        EXPECT_EQ(setUpCalls(h), (std::vector<std::string>{
                                     "setConsent(1)", "setConsent(0)", "setUnderAgeOfConsent(0)",
                                     "setLogging(1)", "initialize", "setBannerHandler(1)",
                                     "setInterstitialHandler(1)", "setRewardedVideoHandler(1)"}));
    }
}

TEST(StartScene, AcceptPressedWithThePointerAsAPersonWould) {
    engine::testing::Harness h(adstest::options());
    ASSERT_EQ(h.loadSceneFile("start"), "");
    auto* input = engine::InputSystem::current();
    ASSERT_NE(input, nullptr);
    // The script becomes a list with one entry: at 0.5 s, press the object at kAccept. With the 1
    // s wait after an answer the menu is due at about 1.5 s, well inside the 3 s run.
    input->playScript(engine::InputScript::fromText(std::string(R"([{"at": 0.5, "press": ")") +
                                                    kAccept + "\"}]"));
    h.runSeconds(3);
    EXPECT_EQ(PlayerPrefs::getInt("isConsentYes", -1), 1);
    EXPECT_TRUE(loadedAt(h, "menu"));
}

TEST(StartScene, LaterLaunchesSkipThePopupAndMoveOnAfterTimeToLoadNextScene) {
    for (int answer : {1, 0}) {
        SCOPED_TRACE(answer);
        engine::testing::Harness h(adstest::options());
        PlayerPrefs::setInt("isConsentYes", answer);
        // The 5 would turn into 1 if the launch rewrote the marker. IsFirstTimePlayed is left
        // absent, so the same launch also shows that a missing marker is written.
        PlayerPrefs::setInt("IsFirstTime", 5); // markers are only written when absent
        ASSERT_EQ(h.loadSceneFile("start"), "");
        h.runFrames(1);
        EXPECT_FALSE(h.find(kPopup)->activeSelf());
        EXPECT_EQ(PlayerPrefs::getInt("IsFirstTime"), 5);
        EXPECT_EQ(PlayerPrefs::getInt("IsFirstTimePlayed", -1), 1);

        // One frame plus 2.9 s is about 2.92 s, just short of the 3 s wait; the next 0.2 s carries
        // the clock past it to about 3.12 s.
        h.runSeconds(2.9);
        EXPECT_FALSE(loadedAt(h, "menu"));
        h.runSeconds(0.2);
        auto menuAt = loadedAt(h, "menu");
        ASSERT_TRUE(menuAt);
        EXPECT_NEAR(*menuAt, 3.0, 1.0 / 60 + 1e-6);

        const auto calls = setUpCalls(h);
        // Guards the two index reads below. The first call is "setConsent(1)" for either answer;
        // the second carries the stored one.
        ASSERT_GE(calls.size(), 2u);
        EXPECT_EQ(calls[0], "setConsent(1)");
        EXPECT_EQ(calls[1], answer == 1 ? "setConsent(1)" : "setConsent(0)");
    }
}

TEST(StartScene, SetUpRegistersHandlersThatWriteTheLoadedLines) {
    engine::testing::Harness h(adstest::options());
    PlayerPrefs::setInt("isConsentYes", 1);
    ASSERT_EQ(h.loadSceneFile("start"), "");
    h.runFrames(3);
    // Exactly one of each: a handler registered twice or a line written twice would fail here as
    // well as a missing one.
    EXPECT_EQ(adstest::infoCount("[AdService] InterstitialAdDelegate:loaded\n"), 1);
    EXPECT_EQ(adstest::infoCount("[AdService] RewardVideoDelegate:loaded\n"), 1);
    EXPECT_TRUE(AdsManager::Instance());
    // No banner at start.
    EXPECT_TRUE(adstest::adOps(h, "showBanner").empty());
}

TEST(StartScene, GameTimeHeldAtZeroDelaysTheNextScene) {
    engine::testing::Harness h(adstest::options());
    PlayerPrefs::setInt("isConsentYes", 1);
    ASSERT_EQ(h.loadSceneFile("start"), "");
    // One frame at normal speed lets the scene start before the clock is stopped. The 5 s that
    // follow would outlast the 3 s wait if it ran on real time, and the last 3.1 s cover the whole
    // wait on their own.
    h.runFrames(1);
    engine::Time::setTimeScale(0);
    h.runSeconds(5);
    EXPECT_FALSE(loadedAt(h, "menu")) << "LoadNextScene counts game time";
    engine::Time::setTimeScale(1);
    h.runSeconds(3.1);
    EXPECT_TRUE(loadedAt(h, "menu"));
}

} // namespace
