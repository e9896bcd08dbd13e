// The run's manager through the harness: the cut scene and its skip button, the countdown,
// the go signal, the staggered obstacles, the spawned character, sound switched off, the
// result decided once, and the panel buttons that leave the scene.
#include "RunTestSupport.hpp"

#include "game/frontend/RateUS_Popup.hpp"

#include "engine/anim/Animator.hpp"
#include "engine/core/base/Log.hpp"
#include "engine/core/frame/SceneManager.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/kit/FollowCamera.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/services/Time.hpp"
#include "engine/ui/Button.hpp"

#include <glm/gtc/quaternion.hpp>

#include <set>

namespace {

using namespace run_test;
using engine::LogLevel;

// ------------------------------------------------------------------ cut scene

TEST(RunCutScene, EndsOnItsTimerAndSpawnsTheSelectedCharacter) {
    // Skin numbers count from zero, so 1 selects the second character, run_player_b.
    RunFixture f({.skinNum = 1});
    RunManager& m = f.manager();
    // The character appears when the cut scene ends at three seconds, so a limit of four leaves a
    // margin. The pose is checked at once, before the half second below gives physics time to move
    // the body.
    f.runUntil([&] { return bool(m.player); }, 4, "the character");
    // The selected skin, at the spawn point, scaled, weighed and followed.
    EXPECT_EQ(f.spawned(), std::vector<std::string>{"run_player_b"});
    engine::GameObject& player = f.player();
    EXPECT_LT(glm::length(player.transform().position() - glm::vec3(0, 1, 0)), 1e-3f);
    EXPECT_FLOAT_EQ(player.transform().localScale().x, 2.522259f);
    EXPECT_FLOAT_EQ(player.getComponent<engine::Rigidbody>()->mass, 50);
    // Asserted rather than expected, because the lines below go through this pointer.
    auto* bumper = player.getComponent<applyForce>();
    ASSERT_NE(bumper, nullptr);
    EXPECT_TRUE(bumper->enabled());
    EXPECT_EQ(m.playerCam->target.get(), &player.transform());
    // The bumper shows its pin when it starts, which comes after the spawn, so a few frames must
    // pass first.
    f.h().runSeconds(0.5);
    EXPECT_TRUE(player.transform().find("HeadPin")->gameObject().activeSelf())
        << "the enabled bumper started and showed its pin";

    // Comparing the whole list checks the order and also that neither sound was repeated.
    EXPECT_EQ(f.sounds("Audio/CutScene"),
              (std::vector<std::string>{"play:cutscene", "stop:cutscene"}));
    EXPECT_NEAR(f.times("sound", "Audio/CutScene", "mode", "stop").at(0), 3, 1e-3);
    EXPECT_NEAR(f.firstTime("show", "Canvas/Instruction").value(), 1, 1e-3);
    EXPECT_NEAR(f.firstTime("show", "Canvas/SkipBtn").value(), 1.5, 1e-3);
    EXPECT_NEAR(f.firstTime("hide", "Canvas/SkipBtn").value(), 3, 1e-3);
    EXPECT_NEAR(f.firstTime("hide", "CutSceneCamera").value(), 3, 1e-3);
    EXPECT_NEAR(f.firstTime("show", "PlayerCam").value(), 3, 1e-3);
    EXPECT_TRUE(m.cutsceneFinished);
    // The end of the cut scene opens the countdown, not the race, which begins five seconds later.
    EXPECT_FALSE(m.startGame);
}

// The skip button is brought forward to 0.25 s so that it can be pressed at half a second, before
// the instruction due at one second and the cut scene's own end at three.
TEST(RunCutScene, SkipBeforeTheEndRunsTheEndOnce) {
    RunFixture f(
        {.edit = [](Json& s) { componentOf(s, "Manager", "run.RunManager")["SkipDelay"] = 0.25; }});
    f.h().runSeconds(0.5);
    ASSERT_TRUE(f.shown("Canvas/SkipBtn"));
    // A press is handled in the next frame, so one frame has to run before its effects can be
    // checked.
    f.h().component<engine::Button>("Canvas/SkipBtn")->press();
    f.h().runFrames(1);
    const double skipped = engine::Time::time() - frame; // handled at the frame's start
    EXPECT_TRUE(f.manager().cutsceneFinished);
    EXPECT_FALSE(f.shown("Canvas/SkipBtn"));

    // Past the cut scene's own end: one spawn, one countdown, the instruction shown once
    // (by the skip, the pending 1 s one was cancelled).
    f.h().runSeconds(7);
    // Both the skip and the cut scene's timer lead to the same ending. If the skip left the timer
    // pending, a second character and a second countdown would follow at three seconds.
    EXPECT_EQ(f.spawned().size(), 1u);
    EXPECT_EQ(f.times("show", "Canvas/Countdown/3").size(), 1u);
    EXPECT_NEAR(f.firstTime("show", "Canvas/Countdown/3").value(), skipped, 1e-3);
    EXPECT_EQ(f.times("show", "Canvas/Instruction").size(), 1u);
    EXPECT_LT(f.firstTime("show", "Canvas/Instruction").value(), 1);
    EXPECT_EQ(f.times("sound", "Audio/CutScene", "mode", "stop").size(), 1u);
    // The countdown is measured from the skip: four steps of a second and one more second bring
    // the controls.
    EXPECT_NEAR(f.firstTime("show", "Canvas/Controls").value(), skipped + 5, 1e-3);
    // A character that exists is kept.
    f.manager().offCutScene();
    // Calling the ending by hand once more must find the existing character and not spawn another.
    EXPECT_EQ(f.spawned().size(), 1u);
}

// The cut scene ends at one second while the button is due at two, so ending it must cancel the
// pending button. Otherwise the button would come up over the countdown, and the four seconds run
// here would show it.
TEST(RunCutScene, ShorterThanTheSkipDelayNeverShowsSkip) {
    RunFixture f({.edit = [](Json& s) {
        auto& m = componentOf(s, "Manager", "run.RunManager");
        m["cutSceneDelay"] = 1;
        m["SkipDelay"] = 2;
    }});
    f.h().runSeconds(4);
    EXPECT_TRUE(f.manager().cutsceneFinished);
    EXPECT_TRUE(f.times("show", "Canvas/SkipBtn").empty());
}

// ------------------------------------------------------------------ countdown and go

TEST(RunCountdown, FourStepsTickEachSecondThenControlAndMusic) {
    RunFixture f;
    f.runUntil([&] { return f.manager().cutsceneFinished; }, 4, "the cut scene's end");
    // The countdown starts in the frame that ends the cut scene, so all the times below are
    // counted from here.
    const double t0 = engine::Time::time();
    EXPECT_NEAR(t0, 3, 1e-3);
    // The two runs stop on either side of the start: 4.9 seconds is just before the five that four
    // steps need, and 5.1 is just after.
    f.h().runSeconds(4.9);
    EXPECT_FALSE(f.manager().startGame) << "no race before N + 1 seconds";
    f.h().runSeconds(0.2);
    EXPECT_TRUE(f.manager().startGame);

    const char* steps[] = {"Canvas/Countdown/3", "Canvas/Countdown/2", "Canvas/Countdown/1",
                           "Canvas/Countdown/Go"};
    // Each step stays up until the next takes over. The third, for example, shows at t0 + 2 and
    // hides at t0 + 3, the moment the go sign appears.
    for (int k = 0; k < 4; ++k) {
        expectTimes(f.times("show", steps[k]), {t0 + k}, steps[k]);
        expectTimes(f.times("hide", steps[k]), {t0 + k + 1}, steps[k]);
    }
    // Three ticks for four steps, because the last step plays the go sound in place of a tick.
    expectTimes(f.times("sound", "Audio/Sfx", "clip", "tick"), {t0, t0 + 1, t0 + 2}, "ticks");
    expectTimes(f.times("sound", "Audio/Sfx", "clip", "go"), {t0 + 3}, "end sound");
    EXPECT_NEAR(f.firstTime("show", "Canvas/Controls").value(), t0 + 5, 1e-3);
    EXPECT_NEAR(f.firstTime("sound", "Audio/Music", "mode", "play").value(), t0 + 5, 1e-3);
    // Asked without a method name, so it covers any pending call of the manager and not just the
    // countdown's.
    EXPECT_FALSE(f.manager().isInvoking()) << "the repetition has ended";
}

// One step follows the same N + 1 rule: the cut scene's three seconds and then two more make the
// race start at five.
TEST(RunCountdown, OneObjectIsTheGoSignAlone) {
    RunFixture f({.edit = [](Json& s) {
        componentOf(s, "Manager", "run.RunManager")["timer"] = Json::array({"Canvas/Countdown/Go"});
    }});
    f.runToTheRace();
    EXPECT_NEAR(engine::Time::time(), 3 + 2, 2 * frame);
    // Shown with the tick (index 0 is below no last index), hidden a second later.
    EXPECT_EQ(f.sounds("Audio/Sfx"), std::vector<std::string>{"oneshot:tick"});
    EXPECT_EQ(f.times("hide", "Canvas/Countdown/Go").size(), 1u);
}

// Ten seconds is past the eight at which the usual four steps would have started the race, so the
// race is truly held back and not just late.
TEST(RunCountdown, NoCountdownObjectsIsReportedAndTheRunStaysPut) {
    RunFixture f({.edit = [](Json& s) {
        componentOf(s, "Manager", "run.RunManager")["timer"] = Json::array();
    }});
    f.h().runSeconds(10);
    EXPECT_TRUE(f.h().logged(LogLevel::Error, "timer holds no countdown object"));
    EXPECT_FALSE(f.manager().startGame);
    EXPECT_TRUE(f.manager().player) << "the character is there all the same";
}

// ------------------------------------------------------------------ obstacles

TEST(RunObstacles, StartOneByOneWithinASecondEach) {
    // The waits between obstacles are random, so the order and the limits are checked under three
    // seeds.
    for (std::uint64_t seed : {1u, 2u, 3u}) {
        RunFixture f({}, seed);
        std::vector<engine::Animator*> hurdles;
        for (const auto& a : f.manager().animatedHurdles)
            hurdles.push_back(a.get());
        // -1 marks an obstacle not yet seen running. The loop below fills each entry once, in the
        // first frame that finds its animator enabled, and one left at -1 fails the later
        // assertion.
        std::vector<double> enabledAt(hurdles.size(), -1);
        for (int n = 0; n < 60 * 4; ++n) {
            f.h().runFrames(1);
            for (std::size_t i = 0; i < hurdles.size(); ++i)
                if (enabledAt[i] < 0 && hurdles[i]->enabled())
                    enabledAt[i] = engine::Time::time();
        }
        // Starts at zero so that the first obstacle is held to the same limit, counted from the
        // start of the run.
        double previous = 0;
        for (std::size_t i = 0; i < hurdles.size(); ++i) {
            ASSERT_GE(enabledAt[i], 0) << "hurdle " << i << " seed " << seed;
            EXPECT_GE(enabledAt[i], previous) << "in list order";
            // The limit applies to the gap after the previous obstacle, not to the total: one that
            // started at 0.4 s allows the next until 1.4 s. Two frames are added because the state
            // is sampled once a frame.
            EXPECT_LE(enabledAt[i] - previous, 1 + 2 * frame) << "hurdle " << i;
            previous = enabledAt[i];
        }
        // Different starting moments must leave the animation clocks apart. This reads the third
        // obstacle, so the scene needs at least three.
        EXPECT_FALSE(hurdles[0]->clock() == hurdles[2]->clock()) << "out of step";
    }
}

// ------------------------------------------------------------------ the character

TEST(RunStart, UnknownSkinFallsBackToTheFirstWithAnError) {
    // An index outside the list of characters must still give a playable run, with the error
    // logged beside it.
    RunFixture f({.skinNum = 7});
    f.h().runSeconds(3.2);
    EXPECT_EQ(f.spawned(), std::vector<std::string>{"run_player_a"});
    EXPECT_TRUE(f.h().logged(LogLevel::Error, "no character template for skinNum 7"));
}

// ------------------------------------------------------------------ sound switched off

TEST(RunSound, SwitchedOffSilencesTheRunButNotStartSound) {
    // A stored value of 1 switches the sound off. Running on to the race passes every point where
    // the cut scene, the countdown and the music would otherwise be heard.
    RunFixture f({.sfx = 1});
    f.runToTheRace();
    f.manager().playHitSound();
    f.h().runFrames(1);
    EXPECT_TRUE(f.sounds("Audio/CutScene").empty());
    EXPECT_TRUE(f.sounds("Audio/Sfx").empty());
    EXPECT_TRUE(f.sounds("Audio/Music").empty());
    // Muting must not hold up the race, so the controls still appear at the go.
    EXPECT_TRUE(f.shown("Canvas/Controls"));
    // These two calls play and stop the music whatever the setting says, unlike the music start at
    // the go.
    f.manager().startSound();
    EXPECT_EQ(f.sounds("Audio/Music"), std::vector<std::string>{"play:run_music"});
    f.manager().stopSound();
    EXPECT_EQ(f.sounds("Audio/Music").back(), "stop:run_music");
}

// Stops after one frame, well before the countdown, so the effects source holds hit sounds and no
// ticks. Sixty picks give both expected clips ample chance to turn up.
TEST(RunSound, HitSoundNeverPicksTheLastClip) {
    RunFixture f;
    f.h().runFrames(1);
    std::set<std::string> heard;
    for (int i = 0; i < 60; ++i)
        f.manager().playHitSound();
    for (const auto& s : f.sounds("Audio/Sfx"))
        heard.insert(s);
    EXPECT_EQ(heard, (std::set<std::string>{"oneshot:hit1", "oneshot:hit2"}));

    // With one clip left, the first is also the last, and it must still be played.
    f.manager().hitSounds.resize(1);
    f.manager().playHitSound();
    EXPECT_EQ(f.sounds("Audio/Sfx").back(), "oneshot:hit1") << "a single clip is index 0";
    f.manager().hitSounds.clear();
    f.manager().playHitSound(); // logged, nothing played
    EXPECT_TRUE(f.h().logged(LogLevel::Error, "hitSounds holds no clip"));
}

// ------------------------------------------------------------------ result

TEST(RunResult, DecidedOnceWithItsPanelTwoSecondsLater) {
    for (bool win : {true, false}) {
        RunFixture f;
        f.runToTheRace();
        auto& popup = game::frontend::RateUS_Popup::instance;
        ASSERT_TRUE(popup);
        // The count is compared with its value before the decision, so the test does not depend on
        // where it starts.
        const int before = popup->rateUScount;
        const double decided = engine::Time::time();
        if (win)
            f.manager().Playerwinner();
        else
            f.manager().PlayerLoose();
        EXPECT_TRUE(f.manager().finish);
        // The other outcome and repeats change nothing.
        f.manager().Playerwinner();
        // Repeats the outcome already decided and tries the opposite one. Five seconds then leave
        // time for any panel these calls might have scheduled.
        f.manager().PlayerLoose();
        f.h().runSeconds(5);
        const char* shownPanel = win ? "Canvas/WinPanel" : "Canvas/LosePanel";
        const char* otherPanel = win ? "Canvas/LosePanel" : "Canvas/WinPanel";
        expectTimes(f.times("show", shownPanel), {decided + 2}, shownPanel);
        EXPECT_TRUE(f.times("show", otherPanel).empty()) << otherPanel;
        // Raised by one, although three result calls were made.
        EXPECT_EQ(popup->rateUScount, before + 1);
        // Neither the race, the controls nor the music are touched.
        EXPECT_TRUE(f.manager().startGame);
        EXPECT_TRUE(f.shown("Canvas/Controls"));
        EXPECT_EQ(f.sounds("Audio/Music"), std::vector<std::string>{"play:run_music"});
        EXPECT_TRUE(f.h().logged(LogLevel::Warning, "ShowAdds is skipped"))
            << "no AdsManager in a run started on its own";
    }
}

// ------------------------------------------------------------------ leaving

TEST(RunLeave, PanelOperationsLoadTheMatchTheMenuOrTheRun) {
    // Pairs an operation of the manager, held as a member function pointer, with the build index
    // of the scene it should load: 3 for the match, 1 for the menu and 4 for the run itself.
    struct Case {
        void (RunManager::*op)();
        int index;
    };
    for (Case c :
         {Case{&RunManager::next, 3}, Case{&RunManager::home, 1}, Case{&RunManager::retry, 4}}) {
        // A new fixture for each case, because the operation leaves the run's scene.
        RunFixture f;
        f.h().runFrames(1);
        (f.manager().*c.op)();
        // The scene is looked at after a further frame, which gives the requested load time to
        // take effect.
        f.h().runFrames(1);
        EXPECT_EQ(engine::SceneManager::activeScene().buildIndex(), c.index);
    }
}

} // namespace
