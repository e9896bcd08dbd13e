// The match scene played through the harness: countdown timing, the starting draw, the
// clock's run-out and its outcomes, the reward offer and the three rewards through the ad
// facade with a scripted ad service, sound switched off, and the mended draw loops.
#include "MatchTestSupport.hpp"

#include "game/ads/AdsManager.hpp"
#include "game/frontend/RateUS_Popup.hpp"

#include "engine/adservice/ScriptedAdService.hpp"
#include "engine/anim/Animator.hpp"
#include "engine/core/base/Log.hpp"
#include "engine/nav/NavMeshAgent.hpp"
#include "engine/services/Time.hpp"
#include "engine/ui/Button.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace {

using namespace match_test;
using engine::LogLevel;

// One step of the harness, which runs 60 a second. Checks that depend on the frame in which
// something is noticed use it as their tolerance.
constexpr double frame = 1.0 / 60.0;

// ------------------------------------------------------------------ countdown

TEST(MatchCountdown, FourStepsTickEachSecondThenStartAndGoSignal) {
    MatchFixture m;
    // Long enough for the four steps, the start at 4 s and the controls and music at 5 s.
    m.h().runSeconds(6);

    const char* steps[] = {"Canvas/Countdown/3", "Canvas/Countdown/2", "Canvas/Countdown/1",
                           "Canvas/Countdown/Go"};
    for (int k = 0; k < 4; ++k) {
        auto shown = m.firstTime("show", steps[k]);
        ASSERT_TRUE(shown) << steps[k];
        // Step k is shown at k seconds and hidden at k + 1, so one step gives way to the next at
        // the same moment. Go, for example, is up from 3 s to 4 s.
        EXPECT_NEAR(*shown, k, 1e-3) << steps[k];
        auto hidden = m.firstTime("hide", steps[k]);
        ASSERT_TRUE(hidden) << steps[k];
        EXPECT_NEAR(*hidden, k + 1, 1e-3) << steps[k];
    }

    // Tick at 0, 1 and 2 s; the end sound at 3 s; nothing else on the effects source
    // before the clock runs.
    std::vector<double> ticks, ends;
    for (const auto& ev : m.h().events("sound"))
        if (ev.value("obj", "") == "Audio/Sfx") {
            if (ev.value("clip", "") == "tick")
                ticks.push_back(ev["t"]);
            else if (ev.value("clip", "") == "go")
                ends.push_back(ev["t"]);
        }
    // Exactly three, so a tick on the Go step would fail here.
    ASSERT_EQ(ticks.size(), 3u);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(ticks[k], k, 1e-3);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_NEAR(ends[0], 3, 1e-3);

    // The match starts at 4 s (bombs shown), the controls and music come at 5 s.
    double firstBomb = 1e9;
    // Takes the earliest showing of any bomb. If none was shown the value stays 1e9 and the check
    // below fails.
    for (const auto& ev : m.h().events("show"))
        if (ev.value("obj", "").ends_with("/Bomb"))
            firstBomb = std::min(firstBomb, ev.value("t", 1e9));
    EXPECT_NEAR(firstBomb, 4, 1e-3);
    auto controls = m.firstTime("show", "Canvas/Controls");
    ASSERT_TRUE(controls);
    EXPECT_NEAR(*controls, 5, 1e-3);
    auto music = m.firstTime("sound", "Audio/Music", "mode", "play");
    ASSERT_TRUE(music);
    EXPECT_NEAR(*music, 5, 1e-3);
    EXPECT_EQ(m.count("show", "Canvas/Controls"), 1);
}

// With a null entry among the participants the start cannot complete. The countdown must still
// come to its end, and the failing start must not be tried again each frame.
TEST(MatchCountdown, StartFailingOnAMissingPlayerEndsTheCountdownOnce) {
    MatchFixture m({.edit = [](Json& s) {
        componentOf(s, "Manager", "match.Manager")["players"][1] = nullptr;
    }});
    m.h().runSeconds(6);
    EXPECT_FALSE(m.manager().startTime);
    // The step counter rests on the last index of timer and does not run past its end.
    EXPECT_EQ(m.manager().number, int(m.manager().timer.size()) - 1);
    const auto errors = [&m] {
        return std::count_if(m.h().logs().begin(), m.h().logs().end(),
                             [](const auto& l) { return l.level == LogLevel::Error; });
    };
    // Counted after 6 s, well past the start at 4 s. A start repeated each frame would add about
    // 120 errors in the two seconds that follow.
    const auto afterStart = errors();
    EXPECT_GE(afterStart, 1);
    m.h().runSeconds(2);
    EXPECT_EQ(errors(), afterStart) << "no error every frame";
    EXPECT_TRUE(m.firstTime("hide", "Canvas/Countdown/Go")) << "the last step goes away";
}

TEST(MatchCountdown, ClockAndChasersWaitForTheLastStep) {
    MatchFixture m;
    std::vector<glm::vec3> before;
    m.h().runFrames(1);
    for (int i = 1; i < m.participants(); ++i)
        before.push_back(m.carrier(i).transform().position());

    // With the frame already run this ends one frame short of 4 s. The two frames further down
    // then cross the start, so the test brackets the moment from both sides.
    m.h().runSeconds(4 - 2 * frame);
    EXPECT_FALSE(m.manager().startTime);
    EXPECT_FALSE(m.h().find("Canvas/Controls")->activeSelf());
    for (int i = 1; i < m.participants(); ++i) {
        glm::vec3 now = m.carrier(i).transform().position();
        EXPECT_LT(
            glm::length(glm::vec2(now.x, now.z) - glm::vec2(before[i - 1].x, before[i - 1].z)),
            0.05f)
            << "chaser " << i << " moved during the countdown";
    }
    m.h().runFrames(2);
    EXPECT_TRUE(m.manager().startTime);
    EXPECT_FALSE(m.h().find("Canvas/Controls")->activeSelf()) << "the player steers from 5 s";
}

// With the tutorial value at 0 the countdown is passed over: clock and bombs are there after a
// single frame, and the objects the countdown would have shown or hidden keep their scene state.
TEST(MatchCountdown, WithoutTheTutorialDoneTheMatchStartsAtOnce) {
    MatchFixture m({.tutorial = 0});
    m.h().runFrames(1);
    EXPECT_TRUE(m.manager().startTime);
    EXPECT_GE(m.bombCount(), 1);
    // Set on the first frame, which then runs one frame of clock.
    EXPECT_NEAR(m.manager().currentTime, m.manager().timeInSeconds - frame, 1e-4);
    // No countdown: the first object stays shown and the controls stay hidden.
    m.h().runSeconds(3);
    EXPECT_TRUE(m.h().find("Canvas/Countdown/3")->activeSelf());
    EXPECT_FALSE(m.h().find("Canvas/Controls")->activeSelf());
}

// A Manager that finds running already set does not start the match, even where it would otherwise
// start at once. Other tests rely on this to get a still scene.
TEST(MatchCountdown, RunningSetLeavesTheMatchUnstarted) {
    MatchFixture m({.tutorial = 0, .edit = [](Json& s) {
                        componentOf(s, "Manager", "match.Manager")["running"] = true;
                    }});
    m.h().runSeconds(2);
    EXPECT_FALSE(m.manager().startTime);
    EXPECT_EQ(m.bombCount(), 0);
}

// ------------------------------------------------------------------ the player's character

TEST(MatchStart, SelectedCharacterIsSpawnedAtTheSpawnPointAndFollowed) {
    // Each skin gets a fresh match, since the character is chosen as the scene starts.
    for (int skin = 0; skin < 4; ++skin) {
        MatchFixture m({.skinNum = skin});
        m.h().runFrames(1);
        BombController& player = m.player();
        EXPECT_TRUE(player.gameObject().compareTag("Player"));
        EXPECT_FALSE(player.enemyAI) << "the player's carrier has no chaser";
        EXPECT_EQ(player.indexNum, 0);
        glm::vec3 spawn = m.h().find("PlayerSpawn")->transform().position();
        EXPECT_LT(glm::length(player.transform().position() - spawn), 0.1f);
        bool spawned = false;
        // It is enough that one spawn event names the prefab at this skin's index. Other spawns do
        // not matter.
        for (const auto& ev : m.h().events("spawn"))
            spawned |= ev.value("prefab", "") == m.manager().SkinnedPlayers[skin].name();
        EXPECT_TRUE(spawned) << "skin " << skin;
    }
}

// ------------------------------------------------------------------ the starting draw

TEST(MatchStart, DrawHandsOutDistinctBombsAtLeastOne) {
    struct Case {
        int maxBombers;
        int expected;
    };
    // A maximum of 0 still hands out one bomb, as a match without a holder would have nothing to
    // pass.
    for (Case c : {Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{4, 4}}) {
        bool playerDrawn = false;
        // Twelve seeds vary the draw, so a repeated index or a wrongly included last entry has
        // several chances to show up.
        for (std::uint64_t seed = 1; seed <= 12; ++seed) {
            MatchFixture m({.tutorial = 0,
                            .edit =
                                [&](Json& s) {
                                    componentOf(s, "Manager",
                                                "match.Manager")["maxBombersAtStart"] =
                                        c.maxBombers;
                                }},
                           seed);
            m.h().runFrames(1);
            const auto& drawn = m.manager().randomNumber;
            EXPECT_EQ(int(drawn.size()), c.expected) << "max " << c.maxBombers;
            // A set drops repeats, so equal sizes mean that no index was drawn twice.
            EXPECT_EQ(std::set<int>(drawn.begin(), drawn.end()).size(), drawn.size());
            EXPECT_EQ(m.bombCount(), c.expected);
            // The flag and the visible bomb are separate states, and the draw has to set both.
            for (int i = 0; i < m.participants(); ++i)
                EXPECT_EQ(m.carrier(i).bomb->activeSelf(), m.carrier(i).bomber);
            // The last entry takes part in nothing.
            BombController& spare = *m.manager().players.back();
            EXPECT_FALSE(spare.bomber);
            EXPECT_FALSE(spare.gameObject().activeSelf());
            // Collected over all the seeds, because a single draw may well miss the player.
            playerDrawn |= m.player().bomber;
        }
        // With one bomb a match, twelve draws could miss the player by chance, so this is asked
        // only from two bombs up.
        if (c.maxBombers >= 2) {
            EXPECT_TRUE(playerDrawn) << "the player's index can be drawn";
        }
    }
}

// Asks for 50 bombs, more than there are participants. The draw gives one to everybody and then
// stops with an error, as no free index is left to find.
TEST(MatchStart, TooManyBombsForThePlayersEndsTheDrawWithAnError) {
    MatchFixture m({.tutorial = 0, .edit = [](Json& s) {
                        componentOf(s, "Manager", "match.Manager")["maxBombersAtStart"] = 50;
                    }});
    m.h().runFrames(1); // must come back: the draw cannot hang
    EXPECT_TRUE(m.manager().startTime);
    EXPECT_EQ(m.bombCount(), m.participants());
    EXPECT_TRUE(m.h().logged(LogLevel::Error, "maxBombersAtStart"));
}

TEST(MatchStart, PassWithNobodyToDrawEndsWithAnError) {
    // Too few players for the pass draw (it never reaches the second-last entry).
    MatchFixture m({.tutorial = 0, .edit = [](Json& s) {
                        // The last entry takes part in nothing, so of these two only the player
                        // remains.
                        componentOf(s, "Manager", "match.Manager")["players"] =
                            Json::array({nullptr, "Chaser1"});
                    }});
    m.h().runFrames(1);
    ASSERT_TRUE(m.player().bomber) << "the only participant";
    m.manager().passBomb(); // must come back
    // The bomb is taken from the player before a new holder is looked for, so with nobody to draw
    // it is gone.
    EXPECT_FALSE(m.player().bomber);
    EXPECT_TRUE(m.h().logged(LogLevel::Error, "passBomb found no participant"));
    // passBomb also restarts the clock at timeInSeconds - 40, and does so even when the draw finds
    // nobody.
    EXPECT_FLOAT_EQ(m.manager().currentTime, m.manager().timeInSeconds - 40);
}

// ------------------------------------------------------------------ run-out

// A match that starts at once with a clock of `seconds`, passes blocked.
MatchOptions shortMatch(float seconds, bool withAds = false, int sfx = 0) {
    MatchOptions o;
    o.tutorial = 0;
    o.sfx = sfx;
    o.withAds = withAds;
    // The length is set in the scene data, so the match starts with it. Tests that need the bombs
    // to stay where they are call freezePasses themselves after the first frame.
    o.edit = [seconds](Json& s) {
        componentOf(s, "Manager", "match.Manager")["timeInSeconds"] = seconds;
    };
    return o;
}

TEST(MatchRunOut, FreePlayerWinsTwoSecondsLaterWithoutAnOffer) {
    MatchFixture m(shortMatch(3));
    m.h().runFrames(1);
    m.freezePasses();
    // Overrides the random draw. The player is free, which makes this run-out a win.
    m.setBombs({1, 2});
    m.runUntil([&] { return m.manager().panelOperationFinished; }, 4, "the run-out");
    const double runOut = engine::Time::time();
    // Two frames of tolerance, since the run-out is noticed by polling after a whole frame.
    EXPECT_NEAR(runOut, 3, 2 * frame);
    EXPECT_TRUE(m.manager().gameOver);
    // The flag marks that the offer was made. A player without a bomb gets none, so it stays
    // false.
    EXPECT_FALSE(m.manager().rewarded);
    // The chasers are stopped at the run-out.
    for (int i = 1; i < m.participants(); ++i)
        EXPECT_TRUE(m.chaser(i).agent->isStopped()) << "chaser " << i;
    EXPECT_TRUE(m.firstTime("sound", "Audio/Sfx", "clip", "time_up"));

    m.h().runSeconds(3);
    auto win = m.firstTime("show", "Canvas/WinPanel");
    ASSERT_TRUE(win);
    // The result is settled at the run-out, but its panel follows two seconds later.
    EXPECT_NEAR(*win, runOut + 2, 1e-3);
    EXPECT_FALSE(m.firstTime("show", "Canvas/RewardPanel"));
    EXPECT_FALSE(m.firstTime("show", "Canvas/LosePanel"));
    // The clock runs on below zero; the text keeps its last value and the bar is empty.
    EXPECT_LT(m.manager().currentTime, -2.5f);
}

TEST(MatchRunOut, BombOnThePlayerOffersOnceThenLoses) {
    // 45 s leaves 5 s of extra time, because the reward restarts the clock at timeInSeconds - 40.
    MatchFixture m(shortMatch(45));
    m.h().runFrames(1);
    m.freezePasses();
    m.setBombs({0});
    // Shortens the wait for the first run-out. timeInSeconds stays 45, so the later reward is not
    // affected.
    m.manager().currentTime = 1;
    m.runUntil([&] { return m.manager().panelOperationFinished; }, 2, "the first run-out");
    const double runOut = engine::Time::time();
    // At the first run-out with the bomb the offer is marked as made and the result stays open.
    // The second run-out finds the mark and decides the loss.
    EXPECT_TRUE(m.manager().rewarded);
    EXPECT_FALSE(m.manager().gameOver);

    m.h().runSeconds(5.5);
    auto offer = m.firstTime("show", "Canvas/RewardPanel");
    ASSERT_TRUE(offer);
    EXPECT_NEAR(*offer, runOut + 2, 1e-3);
    // One offer button, never the spare last entry; the decline button 3 s after.
    int offered = 0;
    for (const char* b :
         {"Canvas/RewardPanel/TimeBtn", "Canvas/RewardPanel/RunBtn", "Canvas/RewardPanel/PassBtn"})
        offered += m.h().find(b)->activeSelf() ? 1 : 0;
    EXPECT_EQ(offered, 1);
    EXPECT_FALSE(m.h().find("Canvas/RewardPanel/Spare")->activeSelf());
    auto decline = m.firstTime("show", "Canvas/RewardPanel/NoThanksBtn");
    ASSERT_TRUE(decline);
    EXPECT_NEAR(*decline, runOut + 5, 1e-3);
    EXPECT_FALSE(m.firstTime("show", "Canvas/LosePanel"));

    // Extra time: the clock restarts at timeInSeconds - 40 and the chasers move again.
    m.manager().giveExtaTime();
    const double granted = engine::Time::time();
    EXPECT_FLOAT_EQ(m.manager().currentTime, 5);
    EXPECT_FALSE(m.manager().panelOperationFinished);
    for (int i = 1; i < m.participants(); ++i)
        EXPECT_FALSE(m.chaser(i).agent->isStopped()) << "chaser " << i;

    // Blocks passing and sets the holders again, since the match is running once more and the
    // second run-out must find the bomb on the player.
    m.freezePasses();
    m.setBombs({0});
    m.runUntil([&] { return m.manager().panelOperationFinished; }, 6, "the second run-out");
    const double second = engine::Time::time();
    // The extra time is 45 - 40 = 5 s, counted from the grant.
    EXPECT_NEAR(second - granted, 5, 2 * frame);
    m.h().runSeconds(3);
    auto loss = m.firstTime("show", "Canvas/LosePanel");
    ASSERT_TRUE(loss);
    EXPECT_NEAR(*loss, second + 2, 1e-3);
    EXPECT_EQ(m.count("show", "Canvas/RewardPanel"), 1) << "no second offer";
    EXPECT_TRUE(m.manager().gameOver);
}

TEST(MatchRunOut, ShortClockRewardRunsOutAgainAtOnce) {
    MatchFixture m(shortMatch(30));
    m.h().runFrames(1);
    m.freezePasses();
    m.setBombs({0});
    m.manager().currentTime = 0.5f;
    // Half a second to the run-out and two more to the offer, with half a second to spare.
    m.h().runSeconds(3);
    ASSERT_TRUE(m.manager().rewarded);
    m.manager().giveExtaTime(); // 30 - 40: below zero already
    m.h().runFrames(1);
    // The clock restarts at -10, so the next frame runs out again. As the offer has already been
    // made, this one ends the game.
    EXPECT_TRUE(m.manager().panelOperationFinished);
    EXPECT_TRUE(m.manager().gameOver);
    m.h().runSeconds(2.1);
    EXPECT_TRUE(m.h().find("Canvas/LosePanel")->activeSelf());
}

TEST(MatchRunOut, ClockDisplayFollowsTheRemainingTime) {
    MatchFixture m(shortMatch(20));
    m.h().runFrames(1);
    m.freezePasses();
    // Above ten seconds, so the closing display must still be hidden after the next frame.
    m.manager().currentTime = 12.6f;
    m.h().runFrames(1);
    EXPECT_TRUE(m.h().find("Canvas/EndTimer")->activeSelf() == false);
    m.runUntil([&] { return m.manager().currentTime <= 10; }, 3, "the last ten seconds");
    m.h().runFrames(1);
    EXPECT_TRUE(m.h().find("Canvas/EndTimer")->activeSelf());
    EXPECT_TRUE(m.manager().timeanim->enabled());
    // The text shows whole seconds, halves to the even neighbour.
    m.manager().currentTime = 2.5f + float(frame);
    // The frame takes off 1/60 s and leaves about 2.5, which is shown as 2, while rounding halves
    // up would give 3. The texts must be read right after this frame, because a clock running on
    // would show 2 in any case.
    m.h().runFrames(1);
    bool sawTwo = false;
    for (const auto& ev : m.h().events("text"))
        if (ev.value("obj", "") == "Canvas/Clock/Time")
            sawTwo |= ev.value("text", "") == "2";
    EXPECT_TRUE(sawTwo);
    m.runUntil([&] { return m.manager().panelOperationFinished; }, 3, "the run-out");
    EXPECT_FALSE(m.h().find("Canvas/EndTimer")->activeSelf());
}

// A clock beyond its range (1e308 from a scene or a recording is inf as a float, NaN
// from an edit) is clamped with one error; the display shows a whole number in range.
TEST(MatchRunOut, ClockBeyondItsRangeIsClampedWithOneError) {
    struct Case {
        const char* name;
        float timeInSeconds;
        float clamped; // NaN counts as 0
    };
    // Each case starts from a normal 60 s scene and overwrites the field before the first frame,
    // so the clamp has to work on what the Manager holds when the match starts.
    const float inf = std::numeric_limits<float>::infinity();
    const float limit = Manager::kClockLimit;
    const Case cases[] = {{"inf", inf, limit},
                          {"-inf", -inf, -limit},
                          {"nan", std::numeric_limits<float>::quiet_NaN(), 0},
                          {"1e30", 1e30f, limit}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatchFixture m(shortMatch(60));
        m.manager().timeInSeconds = c.timeInSeconds; // as the scene's codec leaves 1e308
        m.h().runSeconds(1);
        EXPECT_EQ(m.manager().timeInSeconds, c.clamped);
        // A clock clamped to zero or below must not be above zero afterwards, hence the max with
        // 0. For a positive limit it can only have counted down.
        EXPECT_LE(m.manager().currentTime, std::max(c.clamped, 0.0f));
        EXPECT_EQ(m.manager().panelOperationFinished, c.clamped <= 0) << "ran out at once";
        int errors = 0;
        for (const auto& l : engine::Log::lines())
            errors += l.level == LogLevel::Error &&
                      l.text.find("outside the clock's range") != std::string::npos;
        EXPECT_EQ(errors, 1) << "one error, not one a frame";
        int texts = 0;
        for (const auto& ev : m.h().events("text"))
            if (ev.value("obj", "") == "Canvas/Clock/Time") {
                ++texts;
                // stoll throws when the text does not begin with a number or the number is too
                // large, so a text such as inf or nan fails here too.
                EXPECT_LE(std::abs(std::stoll(ev.value("text", ""))), 100000) << ev.dump();
            }
        // A clock that starts at or below zero runs out before it is ever displayed, so texts are
        // expected for the positive cases alone.
        EXPECT_EQ(texts > 0, c.clamped > 0);
    }
    // The same from the scene file itself, as a recording's options leave it.
    MatchOptions fromScene = shortMatch(60);
    fromScene.edit = [](Json& s) {
        // 1e308 fits a double but not a float, so the field receives infinity and ends at the
        // upper limit.
        componentOf(s, "Manager", "match.Manager")["timeInSeconds"] = 1e308;
    };
    MatchFixture scene(fromScene);
    scene.h().runFrames(2);
    EXPECT_EQ(scene.manager().timeInSeconds, limit);
    EXPECT_TRUE(scene.h().logged(LogLevel::Error, "timeInSeconds of inf seconds"));

    // A clock set beyond its range mid-match is clamped too.
    MatchFixture m(shortMatch(60));
    m.h().runFrames(2);
    m.manager().currentTime = std::numeric_limits<float>::quiet_NaN();
    // One frame is enough: the bad value is replaced by 0 and the run-out follows in the same
    // frame.
    m.h().runFrames(1);
    EXPECT_TRUE(m.manager().panelOperationFinished) << "counted as 0: the clock ran out";
    EXPECT_TRUE(m.h().logged(LogLevel::Error, "currentTime of nan seconds"));
}

// ------------------------------------------------------------------ the offer's rewards

// A match at its reward offer: the player held the bomb at the first run-out; the scene
// has the start scene's ad facade and the scripted service answers with `outcome`.
struct OfferFixture {
    // Brings the match to the point where the offer is on screen, so the tests start with the
    // reward itself. The 45 s clock makes the extra time 5 s.
    explicit OfferFixture(engine::AdOutcome outcome = engine::AdOutcome::Ready, int sfx = 0,
                          std::uint64_t seed = 1)
        : m(shortMatch(45, true, sfx), seed) {
        m.h().runFrames(1);
        engine::ScriptedAdService::current()->setOutcome(outcome);
        m.freezePasses();
        m.setBombs({0});
        m.manager().currentTime = 0.5f;
        // The run-out comes after 0.5 s and the panel 2 s later, at 2.5 s. The last tenth is a
        // margin.
        m.h().runSeconds(2.6);
        EXPECT_TRUE(m.h().find("Canvas/RewardPanel")->activeSelf());
        EXPECT_TRUE(m.manager().panelOperationFinished);
    }
    // Runs until the video has been watched to the end and the reward granted.
    void watchVideo() {
        // The video needs a moment to take hold. After two frames the time scale must be 0,
        // otherwise the wait below would end at once without a video.
        m.h().runFrames(2);
        EXPECT_EQ(engine::Time::timeScale(), 0.0f) << "the video holds game time";
        const float held = m.manager().currentTime;
        // The return of the time scale to 1 marks the end of the video. All three rewards restart
        // the clock at 45 - 40 = 5 s, so the check below serves each of them.
        m.runUntil([] { return engine::Time::timeScale() == 1.0f; }, 7, "the video's end");
        // Granted at the start of this frame, then one frame of clock.
        EXPECT_NEAR(m.manager().currentTime, 5.0f, 1.5 * frame);
        EXPECT_LE(held, 0.0f);
    }
    MatchFixture m;
};

TEST(MatchReward, ExtraTimeRestartsTheClockAndTheChasers) {
    OfferFixture o;
    Manager& mgr = o.m.manager();
    // The key chooses the reward. It is remembered while the video plays and granted when that has
    // been watched to the end.
    mgr.rewardAd("time");
    o.watchVideo();
    EXPECT_FALSE(mgr.panelOperationFinished);
    EXPECT_TRUE(mgr.startTime);
    for (int i = 1; i < o.m.participants(); ++i)
        EXPECT_FALSE(o.m.chaser(i).agent->isStopped()) << "chaser " << i;
    // The music starts again after the video.
    auto music = o.m.sounds("Audio/Music");
    ASSERT_FALSE(music.empty());
    // Compares the last event on the music source, so whatever stopped or paused the music before
    // does not matter.
    EXPECT_EQ(music.back(), "play:match_music");
    // The offer stays as it was: closing it belongs to the scene's wiring.
    EXPECT_TRUE(o.m.h().find("Canvas/RewardPanel")->activeSelf());
    // Still set after the reward, which is what keeps a second run-out from making another offer.
    EXPECT_TRUE(mgr.rewarded);
}

TEST(MatchReward, SpeedRunSwapsTheJoystickForTheRunButtonForTenSeconds) {
    OfferFixture o;
    o.m.manager().rewardAd("run");
    o.watchVideo();
    // Granted in the frame's first step, before its time advanced.
    const double granted = engine::Time::time() - frame;
    EXPECT_FALSE(o.m.h().find("Canvas/Controls/Joystick")->activeSelf());
    EXPECT_TRUE(o.m.h().find("Canvas/Controls/RunButton")->activeSelf());
    // Runs half a second past the ten seconds, so that the swap back has surely happened.
    o.m.h().runSeconds(10.5);
    EXPECT_TRUE(o.m.h().find("Canvas/Controls/Joystick")->activeSelf());
    EXPECT_FALSE(o.m.h().find("Canvas/Controls/RunButton")->activeSelf());
    // The loop keeps the latest hide event, so an earlier hiding of the button does not disturb
    // the measured time.
    double back = 0;
    for (const auto& ev : o.m.h().events("hide"))
        if (ev.value("obj", "") == "Canvas/Controls/RunButton")
            back = ev["t"];
    EXPECT_NEAR(back, granted + 10, 1e-3);
}

TEST(MatchReward, PassMovesThePlayersBombToAFreeParticipant) {
    OfferFixture o;
    o.m.manager().rewardAd("pass");
    o.watchVideo();
    // The bomb moved or came back, but none was added or lost.
    EXPECT_EQ(o.m.bombCount(), 1);
    EXPECT_FALSE(o.m.carrier(o.m.participants() - 1).bomber)
        << "the last participant is never drawn";
    // The run button is shown here as well, but unlike in the speed run the joystick stays beside
    // it.
    EXPECT_TRUE(o.m.h().find("Canvas/Controls/RunButton")->activeSelf());
    EXPECT_TRUE(o.m.h().find("Canvas/Controls/Joystick")->activeSelf());
}

TEST(MatchReward, PassCanHandTheBombBackToThePlayer) {
    bool backToPlayer = false, toChaser = false;
    // The draw is random, so both outcomes are collected over sixteen seeds and each has to occur
    // at least once.
    for (std::uint64_t seed = 1; seed <= 16; ++seed) {
        MatchFixture m(shortMatch(45), seed);
        m.h().runFrames(1);
        // A second holder shows that the pass moves the player's bomb alone: 3 keeps its own, and
        // the count stays 2 because a participant who already holds one is not chosen.
        m.setBombs({0, 3});
        m.manager().passBomb();
        EXPECT_EQ(m.bombCount(), 2);
        EXPECT_TRUE(m.carrier(3).bomber);
        EXPECT_FALSE(m.carrier(m.participants() - 1).bomber);
        for (int i = 0; i < m.participants(); ++i)
            EXPECT_EQ(m.carrier(i).bomb->activeSelf(), m.carrier(i).bomber);
        backToPlayer |= m.player().bomber;
        toChaser |= !m.player().bomber;
    }
    EXPECT_TRUE(backToPlayer);
    EXPECT_TRUE(toChaser);
}

TEST(MatchReward, VideoClosedEarlyOrFailedGrantsNothing) {
    for (auto outcome : {engine::AdOutcome::CloseEarly, engine::AdOutcome::Fail}) {
        OfferFixture o(outcome);
        o.m.manager().rewardAd("time");
        // Long enough for the scripted video to close or fail and for game time to run again.
        o.m.h().runSeconds(7);
        EXPECT_EQ(engine::Time::timeScale(), 1.0f);
        EXPECT_TRUE(o.m.manager().panelOperationFinished) << "stays at its run-out";
        EXPECT_LE(o.m.manager().currentTime, 0.0f);
        // A video that ends without a reward leaves the offer where it was: no result is decided
        // and no panel replaces it.
        EXPECT_FALSE(o.m.h().find("Canvas/LosePanel")->activeSelf());
        EXPECT_FALSE(o.m.manager().gameOver);
    }
}

TEST(MatchReward, NoVideoReadyShowsTheLossPanelAtOnce) {
    OfferFixture o(engine::AdOutcome::None);
    o.m.manager().rewardAd("time");
    // No frame has run since the request, so the panel must come up inside the call itself.
    EXPECT_TRUE(o.m.h().find("Canvas/LosePanel")->activeSelf());
    EXPECT_FALSE(o.m.manager().gameOver) << "this path does not decide the result";
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
}

TEST(MatchReward, WithoutAnAdFacadeTheOfferFallsBackToTheLossPanel) {
    MatchFixture m(shortMatch(45));
    m.h().runFrames(1);
    // The banner is asked for as the match starts. Without a facade that call leaves a warning and
    // the match goes on.
    EXPECT_TRUE(m.h().logged(LogLevel::Warning, "ShowBanner_Vumo"));
    m.manager().rewardAd("run");
    EXPECT_TRUE(m.h().find("Canvas/LosePanel")->activeSelf());
    EXPECT_TRUE(m.h().logged(LogLevel::Warning, "IsRewardedAd"));
}

// Reads the reward keys from the calls stored on the buttons, then presses the one button on
// screen to see that the wiring works and that it answers once.
TEST(MatchReward, OfferButtonsAreWiredToTheirRewardTypesAndWorkOnce) {
    OfferFixture o(engine::AdOutcome::None);
    const char* buttons[] = {"Canvas/RewardPanel/TimeBtn", "Canvas/RewardPanel/RunBtn",
                             "Canvas/RewardPanel/PassBtn"};
    std::set<std::string> keys;
    engine::Button* shown = nullptr;
    for (const char* b : buttons) {
        auto* button = o.m.h().component<engine::Button>(b);
        ASSERT_NE(button, nullptr) << b;
        // Other calls may hang on the same click, so those with a different operation are passed
        // over.
        for (const auto& c : button->onClick.persistentCalls())
            if (c.operation == "rewardAd")
                keys.insert(std::get<std::string>(c.arg));
        // The three buttons exist in the scene all the time, but the offer shows one of them, and
        // only that one can be pressed.
        if (button->gameObject().activeInHierarchy())
            shown = button;
    }
    EXPECT_EQ(keys, (std::set<std::string>{"time", "run", "pass"}));
    ASSERT_NE(shown, nullptr);

    // Pressed with no video ready: the loss panel at once. A second press asks nothing.
    shown->press();
    o.m.h().runFrames(1);
    EXPECT_TRUE(o.m.h().find("Canvas/LosePanel")->activeSelf());
    // Hidden by hand, because a second request would show the panel again and give itself away.
    o.m.h().find("Canvas/LosePanel")->setActive(false);
    shown->press();
    o.m.h().runFrames(1);
    EXPECT_FALSE(o.m.h().find("Canvas/LosePanel")->activeSelf()) << "one request per offer";
}

TEST(MatchReward, EveryOfferButtonComesUp) {
    std::set<std::string> seen;
    // Each seed shows one button. The loop ends early once all three have been seen, and twelve
    // seeds must be enough for that.
    for (std::uint64_t seed = 1; seed <= 12 && seen.size() < 3; ++seed) {
        OfferFixture o(engine::AdOutcome::Ready, 0, seed);
        for (const char* b : {"TimeBtn", "RunBtn", "PassBtn"})
            if (o.m.h().find(std::string("Canvas/RewardPanel/") + b)->activeSelf())
                seen.insert(b);
    }
    EXPECT_EQ(seen.size(), 3u);
}

// ------------------------------------------------------------------ sound switched off

TEST(MatchSound, SwitchedOffSilencesTheMatchButNotAFinishedVideo) {
    OfferFixture o(engine::AdOutcome::Ready, /*sfx=*/1);
    EXPECT_TRUE(o.m.sounds("Audio/Sfx").empty());
    // The display for the last ten seconds belongs to the sound switch as well: with sound off it
    // never came up, although the clock ran through that time.
    EXPECT_FALSE(o.m.firstTime("show", "Canvas/EndTimer"));
    // Events that do not start music are allowed on this source, so only the beginning of each
    // entry is checked.
    for (const auto& s : o.m.sounds("Audio/Music"))
        EXPECT_NE(s.substr(0, 5), "play:");
    o.m.manager().bombPlaced();
    EXPECT_TRUE(o.m.sounds("Audio/Sfx").empty());

    o.m.manager().rewardAd("time");
    o.watchVideo();
    auto music = o.m.sounds("Audio/Music");
    ASSERT_FALSE(music.empty());
    EXPECT_EQ(music.back(), "play:match_music") << "startSound ignores the switch";
}

TEST(MatchSound, SwitchedOffCountdownIsSilent) {
    MatchFixture m({.sfx = 1});
    m.h().runSeconds(6);
    EXPECT_TRUE(m.sounds("Audio/Sfx").empty());
    EXPECT_TRUE(m.sounds("Audio/Music").empty());
    // The sequence itself does not depend on the sounds: the controls still come up at 5 s.
    EXPECT_TRUE(m.h().find("Canvas/Controls")->activeSelf());
}

// ------------------------------------------------------------------ result panels

TEST(MatchResult, PanelButtonsLeaveTheScene) {
    struct Case {
        const char* button;
        const char* scene;
        bool marksFirstTime;
    };
    for (Case c : {Case{"Canvas/WinPanel/HomeBtn", "menu", true},
                   Case{"Canvas/WinPanel/RetryBtn", "match", true},
                   Case{"Canvas/LosePanel/NextBtn", "run", false}}) {
        MatchFixture m(shortMatch(45));
        m.h().runFrames(1);
        // Invokes the click directly, so the panels need not be on screen first.
        m.h().component<engine::Button>(c.button)->onClick.invoke();
        // Counted after the click, because the change of scene is not carried out inside the call
        // but in one of the frames that follow.
        const std::size_t before = m.h().events("scene").size();
        EXPECT_TRUE(m.h().runUntil([&] { return m.h().events("scene").size() > before; }, 0.5))
            << c.button;
        auto scenes = m.h().events("scene");
        ASSERT_FALSE(scenes.empty()) << c.button;
        EXPECT_EQ(scenes.back().value("name", ""), c.scene) << c.button;
        // Both win buttons store 1 under firstTime and the loss button does not, so the stored
        // value is compared in both directions.
        EXPECT_EQ(engine::PlayerPrefs::getInt("firstTime") == 1, c.marksFirstTime) << c.button;
    }
}

TEST(MatchResult, WinPanelCountsTowardsTheRateUsPopup) {
    MatchFixture m(shortMatch(2));
    m.h().runFrames(1);
    m.freezePasses();
    m.setBombs({1});
    auto& popup = game::frontend::RateUS_Popup::instance;
    ASSERT_TRUE(popup);
    const int before = popup->rateUScount;
    // The clock runs out at 2 s and the panel follows at 4 s. The count must rise by exactly one,
    // even though the panel then stays on screen.
    m.h().runSeconds(4.5);
    EXPECT_TRUE(m.h().find("Canvas/WinPanel")->activeSelf());
    EXPECT_EQ(popup->rateUScount, before + 1);
}

// ------------------------------------------------------------------ targets

TEST(MatchTargets, PlayerIsChasedOnlyAfterThreeSecondsAndWhileFree) {
    MatchFixture m(shortMatch(45));
    m.h().runFrames(1);
    Manager& mgr = m.manager();
    auto& playerT = m.player().transform();
    m.setBombs({1});
    // The running match may already have chosen targets. Clearing them makes each ask start from
    // an empty list.
    mgr.targets.clear();
    mgr.playerAttackTime = 2.9f;
    for (int k = 0; k < 20; ++k) {
        // Too early to be sent after the player directly; the player comes up only by
        // being drawn, and is then in targets.
        auto t = mgr.getTarget(-1);
        ASSERT_TRUE(t);
        if (t.get() == &playerT) {
            EXPECT_EQ(mgr.targets, std::vector<int>{0});
        }
        // Without this the list would fill up over the twenty asks and the draw would have nobody
        // left to give.
        mgr.targets.clear();
    }
    // Three seconds is the limit itself and already counts. The player is then returned directly,
    // without a draw, and is not entered in targets, so repeated asks give the same answer.
    mgr.playerAttackTime = 3;
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(mgr.getTarget(-1).get(), &playerT) << "every ask while 0 is not in targets";
    EXPECT_TRUE(mgr.targets.empty()) << "choosing the player adds nothing";
    m.setBombs({0});
    EXPECT_NE(mgr.getTarget(-1).get(), &playerT) << "the player holds a bomb";
}

TEST(MatchTargets, DrawSkipsChasedParticipantsAndNeverTheLastOne) {
    MatchFixture m(shortMatch(45));
    m.h().runFrames(1);
    Manager& mgr = m.manager();
    // With the bomb on the player, nobody is sent after him directly, so the asks below go through
    // the draw, which enters its choice in targets.
    m.setBombs({0});
    mgr.targets.clear();
    const int drawable = m.participants() - 1;
    std::set<int> drawn;
    // As many asks as there are drawable participants. All results differ and lie below that
    // number, so each index comes up exactly once and the list is then full.
    for (int k = 0; k < drawable; ++k) {
        auto t = mgr.getTarget(-1);
        ASSERT_TRUE(t);
        int index = t->gameObject().getComponent<BombController>()->indexNum;
        EXPECT_LT(index, drawable);
        // The second part of the insert result is false when the index was already in the set.
        EXPECT_TRUE(drawn.insert(index).second) << "drawn twice: " << index;
    }
    EXPECT_EQ(int(mgr.targets.size()), drawable);
    // Everyone drawable is chased: the draw could never end, so it gives no target.
    EXPECT_FALSE(mgr.getTarget(-1));
    EXPECT_FALSE(mgr.getTarget(-1));
    EXPECT_TRUE(m.h().logged(LogLevel::Error, "no target given"));
    int errors = 0;
    for (const auto& l : m.h().logs())
        errors += l.level == LogLevel::Error && l.text.find("no target given") != std::string::npos;
    EXPECT_EQ(errors, 1) << "reported once, not every frame";
    // Releasing 2 makes it the only index not in targets, so the next draw has to return it, which
    // also fills the list again.
    mgr.removeTarget(2);
    EXPECT_EQ(mgr.getTarget(-1)->gameObject().getComponent<BombController>()->indexNum, 2);
    mgr.removeTarget(99); // not there: nothing happens
    EXPECT_EQ(int(mgr.targets.size()), drawable);
}

} // namespace
