// The ad service in a running engine: calls and reports in the trace, reports delivered
// at the start of a frame, countdowns on real time while the game is paused, and the
// desktop overlay taking all input while it shows.
#include "engine/adservice/AdService.hpp"
#include "engine/adservice/AdModule.hpp"
#include "engine/adservice/AdSystem.hpp"
#include "engine/adservice/DesktopAdService.hpp"
#include "engine/adservice/ScriptedAdService.hpp"
#include "engine/core/frame/Engine.hpp"
#include "engine/core/object/Reflection.hpp"
#include "engine/input/Input.hpp"
#include "engine/modules/Modules.hpp"
#include "engine/services/Time.hpp"
#include "engine/testing/Harness.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/UiSystem.hpp"

#include <gtest/gtest.h>

using namespace engine;
using engine::testing::Harness;

namespace {

// Sets the service up on its first frame and records what its handlers hear, with the
// real time and the time scale the next update sees.
class AdUser : public Behaviour {
public:
    struct Heard {
        std::string kind, event, error;
        double realtime;
    };
    std::vector<Heard> heard;
    std::vector<std::string> journal;
    // -1 means not yet taken; a real frame duration is 0 or more, so the first update after the
    // finished report can be told apart.
    float deltaAfterFinished = -1;
    bool finishedHeard = false;
    bool mouseDownSeen = false;
    bool restoreTimeOnFinish = true;

    void start() override {
        AdService& ads = AdService::current();
        ads.setConsent(true);
        ads.setUnderAgeOfConsent(false);
        ads.setLogging(true);
        ads.initialize();
        ads.setBannerHandler(recorder("banner"));
        ads.setInterstitialHandler(recorder("interstitial"));
        ads.setRewardedVideoHandler(recorder("rewardedVideo"));
    }
    void update() override {
        journal.push_back("update");
        if (Input::getMouseButtonDown(0))
            mouseDownSeen = true;
        if (finishedHeard && deltaAfterFinished < 0)
            deltaAfterFinished = Time::deltaTime();
    }
    // The handler captures this, so the AdUser must stay alive for as long as the service may call
    // it. The kind is copied, since the parameter is gone by the time a report arrives.
    AdHandler recorder(std::string kind) {
        return [this, kind](AdEvent e, const std::string& error) {
            heard.push_back(
                {kind, std::string(adEventName(e)), error, Time::realtimeSinceStartup()});
            // The journal puts reports and updates in one sequence, which lets a test check where
            // in a frame a report fell; heard keeps the error and the time instead.
            journal.push_back(kind + "." + std::string(adEventName(e)));
            if (kind == "rewardedVideo" && e == AdEvent::Finished) {
                finishedHeard = true;
                // Undoes the pause that requestVideo sets. Tests that need game time to stand
                // still switch this off.
                if (restoreTimeOnFinish)
                    Time::setTimeScale(1);
            }
        };
    }
    // Joins the events of one kind with single spaces in the order heard, such as "loaded shown",
    // so one comparison checks both content and order.
    std::string events(const std::string& kind) const {
        std::string s;
        for (const auto& h : heard)
            if (h.kind == kind)
                s += (s.empty() ? "" : " ") + h.event;
        return s;
    }
    // Returns the first match of whichever ad kind, or null. The pointer leads into heard, so it
    // must not be kept across frames that may add reports and move the vector's contents.
    const Heard* find(const std::string& event) const {
        for (const auto& h : heard)
            if (h.event == event)
                return &h;
        return nullptr;
    }
};

class AdServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        Registry::instance().add<AdUser>("test.AdUser");
        // With a button on a canvas, to show what the overlay keeps from the interface.
        ASSERT_EQ(h.loadSceneText(R"({"objects": [
            {"name": "Ads", "components": [{"type": "test.AdUser"}]},
            {"name": "EventSystem", "components": [{"type": "EventSystem"}]},
            {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
              {"name": "Play", "components": [
                {"type": "RectTransform", "sizeDelta": [400, 200]},
                {"type": "Image"}, {"type": "Button"}]}]}]})"),
                  "");
        user = h.component<AdUser>("Ads");
        h.runFrames(2); // set up, and the loaded reports delivered
    }
    // Asks for a rewarded video the way the game does: pause, then show.
    double requestVideo() {
        EXPECT_TRUE(AdService::current().isRewardedVideoReady());
        Time::setTimeScale(0);
        AdService::current().showRewardedVideo();
        // Taken before the next frame runs, so the tests measure their countdowns from the moment
        // of the request.
        return Time::realtimeSinceStartup();
    }
    // Flattens the trace to "op" or "op:arg". Calls without a text argument keep the bare name,
    // while load reports carry their ad kind, as in "loaded:rewardedVideo".
    std::vector<std::string> adOps() const {
        std::vector<std::string> ops;
        for (const auto& e : h.events("ad"))
            ops.push_back(e["op"].get<std::string>() +
                          (e["arg"].is_string() ? ":" + e["arg"].get<std::string>() : ""));
        return ops;
    }

    Harness h;
    AdUser* user = nullptr;
};

TEST_F(AdServiceTest, TestsGetTheScriptedServiceAndSetUpIsTraced) {
    ASSERT_NE(ScriptedAdService::current(), nullptr);
    auto ops = adOps();
    const std::vector<std::string> expected = {"setConsent",
                                               "setUnderAgeOfConsent",
                                               "setLogging",
                                               "initialize",
                                               "setBannerHandler",
                                               "setInterstitialHandler",
                                               "setRewardedVideoHandler",
                                               "loaded:interstitial",
                                               "loaded:rewardedVideo"};
    // Comparing the whole list also fixes the order: the calls from AdUser::start come first, then
    // the reports. The banner has no loaded entry, as it has not been asked for.
    EXPECT_EQ(ops, expected);
    EXPECT_TRUE(AdService::current().consent());
    EXPECT_EQ(user->events("rewardedVideo"), "loaded");
}

TEST_F(AdServiceTest, ReadyVideoReportsShownThenFinishedAfterFiveRealSecondsThenClosed) {
    // The time scale has to stay 0 to the end of this test, or game time would move and the last
    // check would fail.
    user->restoreTimeOnFinish = false;
    const double shownAt = requestVideo();
    h.runFrames(1);
    EXPECT_EQ(user->events("rewardedVideo"), "loaded shown");
    // The game is paused (time scale 0); the countdown runs on real time.
    const double gameTime = Time::time();
    ASSERT_TRUE(h.runUntil([&] { return user->find("closed") != nullptr; }, 10));
    // The last "loaded" is the next video becoming ready after the first one closes.
    EXPECT_EQ(user->events("rewardedVideo"), "loaded shown finished closed loaded");
    const auto* finished = user->find("finished");
    // Reports wait for the start of a frame, so this one may come up to 1/60 s late, at about
    // 5.017 s. The next check rules out an early one; 1e-9 only absorbs rounding.
    EXPECT_NEAR(finished->realtime - shownAt, 5.0, 1.0 / 60 + 1e-9);
    EXPECT_GE(finished->realtime - shownAt, 5.0 - 1e-9);
    // Equal real times show that finished and closed were delivered in the same frame.
    EXPECT_EQ(user->find("closed")->realtime, finished->realtime);
    EXPECT_EQ(Time::time(), gameTime);
}

TEST_F(AdServiceTest, ReportsArriveAtTheStartOfAFrameBeforeTimeAdvances) {
    requestVideo();
    ASSERT_TRUE(h.runUntil([&] { return user->find("finished") != nullptr; }, 10));
    // The handler set the time scale back to 1 in step 1, so the same frame's update
    // already runs on scaled time.
    EXPECT_FLOAT_EQ(user->deltaAfterFinished, 1.0f / 60.0f);
    // Between two updates, never inside one frame's update pass.
    auto& j = user->journal;
    auto it = std::find(j.begin(), j.end(), "rewardedVideo.finished");
    ASSERT_NE(it, j.end());
    // The entry before the report is an update and the one after it is the closing report, so both
    // reports fall between two update passes.
    EXPECT_EQ(*(it - 1), "update");
    EXPECT_EQ(*(it + 1), "rewardedVideo.closed");
}

TEST_F(AdServiceTest, CloseEarlyReportsShownThenClosedWithoutFinished) {
    ScriptedAdService::current()->setOutcome(AdOutcome::CloseEarly);
    const double shownAt = requestVideo();
    // Eight seconds run well past the five at which a full video would finish, so a late finished
    // report would show up in the list.
    h.runSeconds(8);
    EXPECT_EQ(user->events("rewardedVideo"), "loaded shown closed loaded");
    // The early close comes two real seconds after the request, with one frame allowed for
    // delivery.
    EXPECT_NEAR(user->find("closed")->realtime - shownAt, 2.0, 1.0 / 60 + 1e-9);
    EXPECT_EQ(Time::timeScale(), 0.0f); // nothing restored it: the game's handler decides
}

TEST_F(AdServiceTest, FailReportsShowFailedWithItsError) {
    ScriptedAdService::current()->setOutcome(AdOutcome::Fail);
    EXPECT_TRUE(AdService::current().isRewardedVideoReady());
    AdService::current().showRewardedVideo("Levels");
    h.runFrames(1);
    EXPECT_EQ(user->events("rewardedVideo"), "loaded showFailed");
    EXPECT_FALSE(user->find("showFailed")->error.empty());
    EXPECT_EQ(AdService::current().lastPlacement(), "Levels");
    auto ads = h.events("ad");
    // The failure must be the newest trace entry and carry the same error text that the handler
    // received.
    EXPECT_EQ(ads.back()["op"], "showFailed");
    EXPECT_EQ(ads.back()["error"], user->find("showFailed")->error);
}

TEST_F(AdServiceTest, NoneIsNeverReady) {
    engine::testing::HarnessOptions options;
    // The service is swapped through the harness's options, so the AdUser in this harness's scene
    // sets itself up with the one that has no ads. The fixture's own user belongs to another
    // harness, hence the separate pointer below.
    options.configure = [](Engine& e) {
        e.subsystem<AdSystem>()->setService(std::make_unique<ScriptedAdService>(AdOutcome::None));
    };
    Harness none(options);
    ASSERT_EQ(none.loadSceneText(
                  R"({"objects": [{"name": "Ads", "components": [{"type": "test.AdUser"}]}]})"),
              "");
    AdUser* u = none.component<AdUser>("Ads");
    none.runFrames(2);
    EXPECT_EQ(u->events("rewardedVideo"), "loadFailed");
    EXPECT_FALSE(AdService::current().isRewardedVideoReady());
    EXPECT_FALSE(AdService::current().isInterstitialReady());
    // The banner is not tried during set-up, so its failure is reported only after this request
    // and one more frame.
    AdService::current().showBanner();
    none.runFrames(1);
    EXPECT_EQ(u->events("banner"), "loadFailed");
}

TEST_F(AdServiceTest, InterstitialShowsThenClosesAndTheBannerComesAndGoes) {
    AdService& ads = AdService::current();
    ads.setBannerPosition(BannerPosition::Bottom);
    ads.showBanner();
    ASSERT_TRUE(ads.isInterstitialReady());
    ads.showInterstitial();
    // Six seconds leave room for the interstitial to show, close and load again without a press.
    h.runSeconds(6);
    EXPECT_EQ(user->events("interstitial"), "loaded shown closed loaded");
    // The banner reports shown once and stays silent while the interstitial comes and goes over
    // it.
    EXPECT_EQ(user->events("banner"), "shown");
    ads.hideBanner();
    ads.showBanner();
    h.runFrames(1);
    // Hiding adds no report of its own; the second "shown" comes from showing the banner again.
    EXPECT_EQ(user->events("banner"), "shown shown");
}

TEST_F(AdServiceTest, ScriptedReportsAndPressesReachTheHandlers) {
    ScriptedAdService& s = *ScriptedAdService::current();
    // Injects a report with no ad on screen, to show that it takes the same path to the handler.
    s.report(AdKind::RewardedVideo, AdEvent::Purchase);
    h.runFrames(1);
    EXPECT_EQ(user->events("rewardedVideo"), "loaded purchase");
    requestVideo();
    // Sixty frames of 1/60 s make one second, short of the five a reward needs, so no finished
    // report is expected.
    h.runFrames(60);
    s.pressAd();
    // Both presses are made before the next frame, which then delivers clicked and closed in that
    // order.
    s.pressClose();
    h.runFrames(1);
    EXPECT_EQ(user->events("rewardedVideo"), "loaded purchase shown clicked closed loaded");
}

TEST_F(AdServiceTest, AFailingHandlerIsLoggedAndLaterReportsStillArrive) {
    int calls = 0;
    // Replaces the recorder from AdUser::start. The first loaded report has already gone to the
    // old handler, so the count starts at the showing.
    AdService::current().setInterstitialHandler([&](AdEvent, const std::string&) {
        ++calls;
        throw std::runtime_error("handler broke");
    });
    AdService::current().showInterstitial();
    h.runSeconds(6);
    // Three calls mean that a throwing handler stays registered and does not hold up the reports
    // after it.
    EXPECT_EQ(calls, 3); // shown, closed, loaded
    EXPECT_TRUE(h.logged(LogLevel::Error, "handler broke"));
    EXPECT_TRUE(h.logged(LogLevel::Error, "[AdService]"));
}

TEST_F(AdServiceTest, ServiceLinesCarryTheTagWhenLoggingIsOn) {
    EXPECT_TRUE(h.logged(LogLevel::Info, "[AdService] initialising"));
    EXPECT_TRUE(h.logged(LogLevel::Info, "[AdService] rewardedVideo loaded"));
    // Set-up has already logged tagged lines, so they are cleared first; otherwise the loop would
    // find them.
    Log::clear();
    AdService::current().setLogging(false);
    AdService::current().showInterstitial();
    h.runFrames(1);
    for (const auto& line : h.logs())
        EXPECT_EQ(line.text.find("[AdService]"), std::string::npos) << line.text;
}

// --- the desktop service's overlay ---

class DesktopOverlayTest : public AdServiceTest {
protected:
    // Builds on the base set-up, then replaces the scripted service with the desktop one. The raw
    // pointer is taken before ownership moves to the AdSystem, so it is valid only while that
    // service stays installed.
    void SetUp() override {
        AdServiceTest::SetUp();
        auto desktop = std::make_unique<DesktopAdService>(AdOutcome::Ready);
        service = desktop.get();
        h.engine().subsystem<AdSystem>()->setService(std::move(desktop));
        // Called by hand because the engine has already started this component. The new service
        // sends its own loaded report, which is why the lists below begin with "loaded loaded".
        user->start(); // register with the new service
        h.runFrames(1);
    }
    // Queues a press and its release before running one frame, so both halves fall in the same
    // frame.
    void press(glm::vec2 at) {
        Input::simulateMouseDown(0, at);
        Input::simulateMouseUp(0, at);
        h.runFrames(1);
    }
    DesktopAdService* service = nullptr;
};

TEST_F(DesktopOverlayTest, TheOverlayTakesAllInputWhileItShows) {
    // A press without the overlay comes first, to prove that this point reaches the game; the
    // later silence is then down to the overlay.
    press({100, 100});
    EXPECT_TRUE(user->mouseDownSeen); // no overlay: the game hears the press
    user->mouseDownSeen = false;
    requestVideo();
    h.runFrames(1);
    ASSERT_TRUE(service->coversScreen());
    press({100, 100}); // on the overlay, away from its close button
    EXPECT_FALSE(user->mouseDownSeen);
    EXPECT_TRUE(Input::blocked());
    // A press on the overlay away from its close button counts as a click on the ad.
    EXPECT_EQ(user->events("rewardedVideo"), "loaded loaded shown clicked");
}

TEST_F(DesktopOverlayTest, InterfaceButtonsUnderTheOverlayTakeNoPresses) {
    int clicks = 0;
    h.component<Button>("Canvas/Play")->onClick.addListener([&] { ++clicks; });
    h.runFrames(1);
    const glm::vec2 at = UiSystem::screenPointOf(*h.find("Canvas/Play")).value();
    // The same point is pressed before and during the video, so the overlay is the only difference
    // when the count stays at 1.
    press(at);
    h.runFrames(1);
    EXPECT_EQ(clicks, 1);
    requestVideo();
    h.runFrames(1);
    press(at);
    h.runFrames(1);
    EXPECT_EQ(clicks, 1);
}

TEST_F(DesktopOverlayTest, TheCloseButtonEndsTheVideoEarlyAndItsPressStaysWithTheOverlay) {
    requestVideo();
    // Two seconds are less than the five of the countdown, so closing now must give closed without
    // finished.
    h.runSeconds(2);
    press(service->layout().closeButton.centre());
    EXPECT_EQ(user->events("rewardedVideo"), "loaded loaded shown closed loaded");
    EXPECT_FALSE(service->coversScreen());
    EXPECT_FALSE(user->mouseDownSeen);
    // Input is still held back in the frame that handles the closing press; one more frame has to
    // pass before the game hears presses again.
    h.runFrames(1);
    EXPECT_FALSE(Input::blocked());
    press({100, 100});
    EXPECT_TRUE(user->mouseDownSeen);
}

TEST_F(DesktopOverlayTest, TheOverlayCountsDownWholeSecondsAndHasACloseButton) {
    auto texts = [&] {
        std::vector<std::string> t;
        // The shapes depend on the real time passed in, so the same call gives a new countdown
        // text as the clock moves on.
        for (const auto& s : service->overlayShapes(Time::realtimeSinceStartup()))
            if (s.kind == OverlayShape::Kind::Text)
                t.push_back(s.text);
        return t;
    };
    AdService::current().showBanner();
    h.runFrames(1);
    const AdOverlayLayout l = service->layout();
    // y grows upwards here, so a lower edge of 0 lies at the bottom of the 540 by 960 screen.
    EXPECT_EQ(l.banner.min.y, 0.0f); // along the bottom edge
    EXPECT_EQ(l.banner.max.x, 540.0f);
    // Comparing the full list shows that a banner alone brings no countdown and no close button.
    EXPECT_EQ(texts(), std::vector<std::string>{"Advertisement"});

    const double start = requestVideo();
    h.runFrames(1);
    auto t = texts();
    // One frame in, about 4.98 s remain and the text reads 5.
    EXPECT_NE(std::find(t.begin(), t.end(), "Reward in 5 s"), t.end());
    EXPECT_NE(std::find(t.begin(), t.end(), "X"), t.end());
    h.runUntil([&] { return Time::realtimeSinceStartup() - start >= 2.5; }, 5);
    t = texts();
    // With about 2.5 s gone, about 2.5 remain and the text reads 3, so part of a second counts as
    // a whole one.
    EXPECT_NE(std::find(t.begin(), t.end(), "Reward in 3 s"), t.end());
    // The close button sits inside the screen's top-right corner.
    EXPECT_GT(l.closeButton.min.x, 540.0f / 2);
    EXPECT_GT(l.closeButton.min.y, 960.0f / 2);
    EXPECT_LE(l.closeButton.max.x, 540.0f);
    EXPECT_LE(l.closeButton.max.y, 960.0f);
}

// --- without the harness's set-up ---

TEST(AdModule, AnUnknownSettingIsAnErrorAndFallsBackToReady) {
    // The engine is built directly, without the harness and its scripted service, so
    // installAdModule alone decides which service is current.
    Engine engine{EngineSettings{}};
    AdServiceOptions options;
    options.outcome = "sometimes";
    installAdModule(engine, options);
    EXPECT_TRUE(Log::contains(LogLevel::Error, "sometimes"));
    // The cast checks that the desktop service was installed and also gives access to its
    // simulation; it yields null for another type, so the assertion must come before the use.
    auto* desktop = dynamic_cast<DesktopAdService*>(&AdService::current());
    ASSERT_NE(desktop, nullptr);
    EXPECT_EQ(desktop->simulation().outcome(), AdOutcome::Ready);
}

TEST(AdModule, WithoutTheModuleNothingIsEverReady) {
    Engine engine{EngineSettings{}};
    // current() can be called even with no service installed: readiness is false, and a show
    // request only logs a warning.
    EXPECT_FALSE(AdService::current().isRewardedVideoReady());
    AdService::current().showRewardedVideo();
    EXPECT_TRUE(Log::contains(LogLevel::Warning, "No ad service is installed"));
}

} // namespace
