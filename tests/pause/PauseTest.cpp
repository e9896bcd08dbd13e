// The pause over the game's own time scale: what stands still, what runs on, what refuses
// a pause, and the audio holding where it was.
#include "engine/pause/Pause.hpp"
#include "engine/adservice/AdService.hpp"
#include "engine/adservice/AdSystem.hpp"
#include "engine/adservice/ScriptedAdService.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/audio/AudioSystem.hpp"
#include "engine/core/frame/Engine.hpp"
#include "engine/core/frame/SceneManager.hpp"
#include "engine/core/object/Reflection.hpp"
#include "engine/core/scene/SceneDocument.hpp"
#include "engine/services/Time.hpp"
#include "engine/testing/Harness.hpp"
#include "engine/tween/Tween.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>

using namespace engine;
using engine::testing::Harness;
using nlohmann::json;

namespace {

// Counts what the game's clocks drive.
class Ticking : public Behaviour {
public:
    // Compared before and after a pause: equal counts mean no fixed step ran in between.
    int fixedSteps = 0;
    int marks = 0;
    // Each flag is set by the coroutine below it is named after, once its wait is over, so a test
    // can tell a wait still pending from one that ended.
    bool scaledWaitDone = false, realWaitDone = false;
    void fixedUpdate() override { ++fixedSteps; }
    void Mark() { ++marks; }
    // Waits one second of game time, so a pause stretches it. The body needs startCoroutine to be
    // driven by the frames.
    Coroutine scaledWait() {
        co_await waitForSeconds(1);
        scaledWaitDone = true;
    }
    // Waits one second of real time, which goes on passing during a pause.
    Coroutine realWait() {
        co_await waitForSecondsRealtime(1);
        realWaitDone = true;
    }
};

class PauseTest : public ::testing::Test {
protected:
    // The type is registered before the scene is loaded, because the scene text creates its
    // component by the name "test.Ticking". The operation name "Mark" is what invoke looks for
    // later on.
    void SetUp() override {
        Registry::instance().add<Ticking>("test.Ticking").op("Mark", &Ticking::Mark);
        ASSERT_EQ(h.loadSceneText(R"({"objects": [
            {"name": "T", "components": [{"type": "test.Ticking"}]},
            {"name": "Sfx", "components": [{"type": "AudioSource", "clip": "sound:time_up"}]}
        ]})"),
                  "");
        // Borrowed from the loaded scene, not owned by the fixture.
        t = h.component<Ticking>("T");
        ASSERT_NE(t, nullptr);
        h.runFrames(1);
    }
    // Whether game time moves over a few frames.
    bool gameTimeRuns() {
        // Asking has a side effect: each call advances the harness by five frames. The comparison
        // is strict, so a scale of 0 or a pause, either of which adds nothing to the time, gives
        // false.
        const double before = Time::time();
        h.runFrames(5);
        return Time::time() > before;
    }
    // Holds the pause events traced so far in the test, oldest first, so sizes and indices below
    // count from the start of the test.
    std::vector<json> pauses() const { return h.events("pause"); }

    Harness h;
    Ticking* t = nullptr;
};

// Every change of the time scale the game makes, paused and not: the game's own scale
// reads back as it set it, and game time runs only at its scale with no pause on.
TEST_F(PauseTest, ThePauseIsAFactorOverEveryTimeScaleTheGameSets) {
    // One action and what must hold right after it. The scale and the running of time are expected
    // separately, since during a pause the scale can read 1 while time stands still.
    struct Step {
        const char* act; // "0" and "1" set the time scale; "pause", "resume"
        float scale;     // Time::timeScale afterwards
        bool runs;       // whether game time moves afterwards
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // Each case ends with the scale at 1 and no pause on, so the next one starts from the same
    // state. In "video ends while paused", the "1" already reads back as 1 but time moves only
    // after the resume.
    const std::vector<Case> cases = {
        {"video without a pause", {{"0", 0, false}, {"1", 1, true}}},
        {"pause and resume", {{"pause", 1, false}, {"resume", 1, true}}},
        {"pause inside a video's 0",
         {{"0", 0, false}, {"pause", 0, false}, {"resume", 0, false}, {"1", 1, true}}},
        {"video ends while paused",
         {{"0", 0, false}, {"pause", 0, false}, {"1", 1, false}, {"resume", 1, true}}},
        {"offer runs out while paused",
         {{"pause", 1, false}, {"0", 0, false}, {"resume", 0, false}, {"1", 1, true}}},
        {"video starts and ends while paused",
         {{"pause", 1, false}, {"0", 0, false}, {"1", 1, false}, {"resume", 1, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Step& s : c.steps) {
            SCOPED_TRACE(s.act);
            const std::string act = s.act;
            if (act == "pause")
                EXPECT_TRUE(Pause::pause());
            else if (act == "resume")
                EXPECT_TRUE(Pause::resume());
            else
                Time::setTimeScale(act == "0" ? 0.0f : 1.0f);
            EXPECT_EQ(Time::timeScale(), s.scale);
            EXPECT_EQ(gameTimeRuns(), s.runs);
        }
        EXPECT_FALSE(Pause::isPaused());
    }
    // The pause traces itself and never a time scale the game did not set.
    for (const json& e : h.events("timescale"))
        EXPECT_TRUE(e["value"] == 0 || e["value"] == 1) << e.dump();
    // Five of the six cases set the scale twice, to 0 and back to 1, which makes 10 events; "pause
    // and resume" sets none. Likewise five cases pause and resume once each, for 10 pause events.
    // Had the pause written to the time scale itself, the first count would be higher.
    EXPECT_EQ(h.events("timescale").size(), 10u);
    ASSERT_EQ(pauses().size(), 10u);
    // The first case never pauses, so these two events come from the second. "game" is the reason
    // recorded when pause is called without one.
    EXPECT_EQ(pauses()[0]["paused"], true);
    EXPECT_EQ(pauses()[0]["why"], "game");
    EXPECT_EQ(pauses()[1]["paused"], false);
}

TEST_F(PauseTest, PausingTwiceOrResumingUnpausedChangesNothing) {
    EXPECT_FALSE(Pause::resume());
    EXPECT_TRUE(Pause::pause("key"));
    // Pausing while paused still returns true, because the game is paused as asked, but it traces
    // no event and the first reason, "key", stays. There is no nesting either: the single resume
    // below ends it.
    EXPECT_TRUE(Pause::pause("focus"));
    EXPECT_TRUE(Pause::isPaused());
    ASSERT_EQ(pauses().size(), 1u);
    EXPECT_EQ(pauses()[0]["why"], "key");
    EXPECT_TRUE(Pause::resume("key"));
    EXPECT_FALSE(Pause::resume("key"));
    EXPECT_EQ(pauses().size(), 2u);
}

TEST_F(PauseTest, FixedStepsScaledWaitsNamedOperationsAndTweensStandStillRealWaitsRunOn) {
    GameObject* obj = h.find("T");
    Tween::moveLocal(obj->transform(), {10, 0, 0}, 1.0f);
    t->invoke("Mark", 0.5f);
    t->startCoroutine(t->scaledWait());
    t->startCoroutine(t->realWait());
    // Two frames put the tween, the delayed call and both waits under way, so the pause catches
    // them midway and not before their start.
    h.runFrames(2);
    ASSERT_TRUE(Pause::pause());
    const int steps = t->fixedSteps;
    const float x = obj->transform().localPosition().x;
    const double gameTime = Time::time();
    const double realTime = Time::realtimeSinceStartup();
    // Two real seconds are longer than every delay started above, so whatever ran on real time
    // would have finished by now.
    h.runSeconds(2);
    EXPECT_EQ(t->fixedSteps, steps);
    EXPECT_EQ(t->marks, 0);
    EXPECT_FALSE(t->scaledWaitDone);
    EXPECT_TRUE(t->realWaitDone);
    EXPECT_EQ(obj->transform().localPosition().x, x);
    EXPECT_EQ(Time::deltaTime(), 0.0f);
    EXPECT_EQ(Time::time(), gameTime);
    EXPECT_NEAR(Time::realtimeSinceStartup() - realTime, 2.0, 0.02);

    ASSERT_TRUE(Pause::resume());
    // The two frames before the pause count too, so one more second is enough to finish the
    // one-second tween and wait, and the half-second call fires exactly once.
    h.runSeconds(1);
    EXPECT_GT(t->fixedSteps, steps + 40);
    EXPECT_EQ(t->marks, 1);
    EXPECT_TRUE(t->scaledWaitDone);
    EXPECT_NEAR(obj->transform().localPosition().x, 10.0f, 1e-4f);
}

TEST_F(PauseTest, AudioHoldsWhereItWasAndEndsItsClipAfterResuming) {
    auto* s = h.component<AudioSource>("Sfx");
    ASSERT_NE(s, nullptr);
    const double length = s->clip.length();
    s->play();
    // At 60 frames a second, 30 frames are the 0.5 s checked next.
    h.runFrames(30);
    EXPECT_NEAR(s->time(), 0.5, 1e-6);
    ASSERT_TRUE(Pause::pause());
    EXPECT_TRUE(AudioSystem::current()->paused());
    h.runSeconds(length + 1); // past the clip's end in real time
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 0.5, 1e-6);
    ASSERT_TRUE(Pause::resume());
    EXPECT_FALSE(AudioSystem::current()->paused());
    // Runs to the last frame before the clip's end. For a length of 1.22 s, 0.72 s remain, which
    // is 43.2 frames, rounded up to 44, less one: 43 frames reach about 1.217 s and it still
    // plays. Two more reach 1.25 s, past the end.
    h.runFrames(int(std::ceil((length - 0.5) * 60.0)) - 1);
    EXPECT_TRUE(s->isPlaying());
    h.runFrames(2);
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(PauseTest, AFullScreenAdRefusesThePause) {
    ScriptedAdService& ads = *ScriptedAdService::current();
    AdService::current().initialize();
    // Each step of the ad, becoming ready, covering the screen and closing, is checked after a
    // frame has run.
    h.runFrames(1);
    ASSERT_TRUE(AdService::current().isRewardedVideoReady());
    AdService::current().showRewardedVideo();
    h.runFrames(1);
    ASSERT_TRUE(ads.coversScreen());
    EXPECT_FALSE(Pause::pause());
    EXPECT_FALSE(Pause::isPaused());
    // A refused pause returns false and leaves no event behind.
    EXPECT_TRUE(pauses().empty());
    ads.pressClose();
    h.runFrames(1);
    ASSERT_FALSE(ads.coversScreen());
    // The refusal lasts only as long as the ad covers the screen.
    EXPECT_TRUE(Pause::pause());
}

// A requested load refuses a pause until it is done; a paused scene that is replaced
// leaves the next one running.
TEST_F(PauseTest, ASceneChangeRefusesThePauseAndALoadEndsOne) {
    auto doc = std::make_shared<SceneDocument>();
    doc->name = "next";
    doc->value = json{{"objects", json::array({json{{"name", "N"}}})}};
    // Makes the document loadable under its name, "next"; it is withdrawn again at the end of the
    // test.
    ASSERT_EQ(SceneManager::provideScene(doc), "");

    SceneManager::loadScene("next");
    // The load is only requested here and takes effect in the next frame, yet the request alone is
    // enough to refuse.
    EXPECT_FALSE(Pause::pause());
    h.runFrames(1);
    ASSERT_NE(h.find("N"), nullptr);
    EXPECT_TRUE(Pause::pause());

    auto op = SceneManager::loadSceneAsync("next");
    EXPECT_TRUE(Pause::isPaused()); // a pause already on stays until the scene changes
    h.runFrames(1);
    EXPECT_TRUE(Pause::isPaused());
    // The pause ends by itself when the loaded scene takes over; nothing here calls resume.
    EXPECT_TRUE(h.runUntil([&] { return !Pause::isPaused(); }, 1));
    EXPECT_TRUE(gameTimeRuns());
    // One event for the pause that succeeded and one for its end; the refused attempt added none.
    // The reason "scene" tells this end from a resume by the game.
    ASSERT_EQ(pauses().size(), 2u);
    EXPECT_EQ(pauses()[1]["paused"], false);
    EXPECT_EQ(pauses()[1]["why"], "scene");

    SceneManager::loadSceneAsync("next");
    h.runFrames(1);
    EXPECT_FALSE(Pause::pause()); // the background load is under way
    // The condition itself tries to pause, so it is retried until the load no longer refuses it.
    EXPECT_TRUE(h.runUntil([&] { return Pause::pause(); }, 1));
    SceneManager::withdrawScene(*doc);
}

} // namespace
