// The course's hazards and the finish line: tiles sinking over seven frames, the gate's
// turning rate, the spawner's rhythm, the cylinders' timing, and the finish deciding win
// or loss by the order of entries.
#include "RunTestSupport.hpp"

#include "game/run/FallingTiles.hpp"
#include "game/run/FinishLine.hpp"
#include "game/run/HurdleVariation.hpp"

#include "engine/core/base/Log.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/services/Time.hpp"

#include <cmath>
#include <set>

namespace {

using namespace run_test;
using engine::LogLevel;

// A harness with a scene of only `objects` loaded.
struct Bare {
    // The harness takes its seed before the scene is loaded, so scenes with random timing repeat
    // for a given seed. loadScene answers with an error text, and an empty one means the scene was
    // accepted.
    explicit Bare(std::string_view objects, std::uint64_t seed = 1) : h(harnessOptions(seed)) {
        Json scene = {{"objects", Json::parse(objects)}};
        EXPECT_EQ(h.loadScene(scene, "hazards"), "");
    }
    engine::testing::Harness h;
};

// ------------------------------------------------------------------ falling tiles

TEST(RunTile, SinksOverSevenFramesOnceARunnerLandsThenVanishes) {
    // The same scene runs twice with nothing but the ball's tag changed, so the untagged pass
    // shows that it is the tag, not the contact, that sets the tile sinking.
    for (const char* tag : {"Player", "Untagged"}) {
        Bare b(std::string(R"([
          { "name": "Tile", "position": [0, 0, 0], "scale": [3, 0.2, 3], "components": [
              { "type": "BoxCollider" }, { "type": "run.FallingTiles" } ] },
          { "name": "Ball", "tag": ")") +
               tag + R"(", "position": [0, 0.6, 0], "components": [
              { "type": "Rigidbody" }, { "type": "SphereCollider", "radius": 0.5 } ] } ])");
        engine::GameObject* tile = b.h.find("Tile");
        auto* sink = tile->getComponent<game::run::FallingTiles>();
        std::vector<float> heights;
        // Ends as soon as the tile is gone. In the untagged pass the tile stays, so all 60 frames
        // run.
        for (int n = 0; n < 60 && b.h.find("Tile"); ++n) {
            b.h.runFrames(1);
            // The last frame frees the tile with its component: ask for it first.
            if (b.h.find("Tile") && sink->entered)
                heights.push_back(tile->transform().position().y);
        }
        // The tag is turned into a std::string because comparing two char pointers would compare
        // addresses, not text. This pass ends here, since the checks below expect a tile that
        // sank.
        if (std::string(tag) == "Untagged") {
            EXPECT_FALSE(sink->entered);
            EXPECT_TRUE(b.h.find("Tile"));
            continue;
        }
        // Moves at t = 0 (none), 0.15, ... 0.9: after frame k the tile is down by
        // 0.2 × (0 + 0.15 + ... + 0.15k), 0.63 in all, and the eighth frame removes it.
        ASSERT_EQ(heights.size(), 7u);
        // Running sum of the expected drop. Frame 0 adds nothing, frame 1 adds 0.03, frame 2 adds
        // 0.06 and frame 3 adds 0.09, so after frame 3 the tile should stand at -0.18.
        float down = 0;
        for (int k = 0; k < 7; ++k) {
            down += 0.2f * 0.15f * float(k);
            EXPECT_NEAR(heights[k], -down, 1e-4) << "frame " << k;
        }
        EXPECT_NEAR(down, 0.63f, 1e-4);
        EXPECT_FALSE(b.h.find("Tile"));
        // The ball outlives the tile: the single destroy event of the run is the tile's own.
        EXPECT_EQ(b.h.events("destroy").size(), 1u);
    }
}

// ------------------------------------------------------------------ revolving gate

TEST(RunGate, TurnsThirtyDegreesASecondForEachRunnerInside) {
    // A negative rate is a falling yaw, meaning that the gate's forward axis swings from +z
    // towards -x.
    struct Case {
        int runners;
        const char* tag;
        float rate; // degrees per second
    };
    // Two runners double the rate of one, which shows that the turning adds up per runner. The
    // untagged body sits in the same place and must not turn the gate at all.
    for (Case c : {Case{1, "Player", -30}, Case{2, "Player", -60}, Case{1, "Untagged", 0}}) {
        std::string objects = R"([
          { "name": "Gate", "components": [
              { "type": "BoxCollider", "isTrigger": true, "size": [6, 2, 6] },
              { "type": "run.GateRotation" } ] })";
        // Runners stand one unit apart along x with a radius of 0.3, so they do not touch one
        // another. Without gravity they stay inside the trigger for the whole run. Each adds its
        // own leading comma, and the closing bracket comes after the loop.
        for (int i = 0; i < c.runners; ++i)
            objects += R"(, { "name": "R)" + std::to_string(i) + R"(", "tag": ")" + c.tag +
                       R"(", "position": [)" + std::to_string(i) + R"(, 0, 1], "components": [
              { "type": "Rigidbody", "useGravity": false },
              { "type": "SphereCollider", "radius": 0.3 } ] })";
        Bare b(objects + "]");
        engine::Transform& gate = b.h.find("Gate")->transform();
        // Angle of the forward axis in the ground plane, 0 along +z and growing towards +x. atan2
        // jumps at 180 degrees, but the fastest case turns about 90 in the second and a half that
        // is run, so a plain difference of two readings is valid.
        auto yaw = [&] {
            glm::vec3 f = gate.forward();
            return glm::degrees(std::atan2(f.x, f.z));
        };
        // Gives the trigger time to register the bodies that start inside it, so that the measured
        // second holds steady turning and no start-up.
        b.h.runSeconds(0.5);
        const float from = yaw();
        const double t0 = engine::Time::time();
        b.h.runSeconds(1);
        // The expected angle uses the time that really passed, not an assumed full second. The
        // slack is 0.021 s worth of turning: 0.63 degrees for one runner, 1.26 for two, and none
        // for the untagged body, whose gate must not move.
        const double seconds = engine::Time::time() - t0;
        // Turned once per fixed step: within one step of the rate.
        EXPECT_NEAR(yaw() - from, c.rate * seconds, std::abs(c.rate) * 0.021)
            << c.runners << " " << c.tag;
    }
}

// ------------------------------------------------------------------ spawner

TEST(RunSpawner, ReleasesAtOneSecondThenEveryDelayOverOnePointThree) {
    // A delay of 2.6 gives a period of 2.6 / 1.3 = 2 seconds. The spawner is placed and turned
    // away from the origin so that a copy left at a default pose would fail the checks below.
    Bare b(R"([ { "name": "Spawner", "position": [2, 3, 4], "rotation": [0, 45, 0],
                  "components": [ { "type": "run.SpawnHurdles", "hurdle": "prefab:run_ball",
                                    "delay": 2.6 } ] } ])");
    // Covers the releases at 1, 3, 5 and 7 seconds and stops before the one due at 9.
    b.h.runSeconds(7.5);
    std::vector<double> at;
    for (const auto& e : b.h.events("spawn")) {
        EXPECT_EQ(e.value("prefab", ""), "run_ball");
        at.push_back(e.value("t", 0.0));
    }
    expectTimes(at, {1, 3, 5, 7}, "releases");
    engine::GameObject* copy = b.h.find("Ball(Clone)");
    ASSERT_TRUE(copy);
    // The tolerance is tight, so the copy must still stand exactly where the spawner released it
    // and carry its 45 degree turn.
    EXPECT_LT(glm::length(copy->transform().position() - glm::vec3(2, 3, 4)), 1e-4f);
    EXPECT_NEAR(copy->transform().eulerAngles().y, 45, 0.01);
}

// Three seconds go well past the first release at one second, so an empty spawn list cannot come
// from stopping too early.
TEST(RunSpawner, WithoutATemplateItSaysSoAndReleasesNothing) {
    Bare b(R"([ { "name": "Spawner", "components": [ { "type": "run.SpawnHurdles" } ] } ])");
    b.h.runSeconds(3);
    EXPECT_TRUE(b.h.events("spawn").empty());
    EXPECT_TRUE(b.h.logged(LogLevel::Error, "no hurdle template"));
}

// ------------------------------------------------------------------ pop-up cylinders

TEST(RunCylinders, OneAtATimeForASecondWithGapsOfAtMostHalfASecond) {
    // The gaps are drawn at random, so the rules are checked under two different seeds.
    for (std::uint64_t seed : {1u, 2u}) {
        Bare b(R"([ { "name": "Group", "components": [ { "type": "run.HurdleVariation",
                        "cylinders": ["Group/C0", "Group/C1", "Group/C2", "Group/C3"] } ],
                      "children": [ { "name": "C0", "active": false },
                                    { "name": "C1", "active": false },
                                    { "name": "C2", "active": false },
                                    { "name": "C3", "active": false } ] } ])",
               seed);
        // One cylinder's turn lasts at most about 1.52 seconds, a second up and a gap of half a
        // second and a frame. Twenty seconds therefore hold at least 13 turns, or 26 changes,
        // which is why more than 20 are demanded below.
        b.h.runSeconds(20);
        struct Change {
            double t;
            std::string obj;
            bool up;
        };
        std::vector<Change> changes;
        for (const auto& e : b.h.trace()) {
            const std::string kind = e.value("e", "");
            if (kind == "show" || kind == "hide")
                changes.push_back({e.value("t", 0.0), e.value("obj", ""), kind == "show"});
        }
        ASSERT_GT(changes.size(), 20u);
        std::set<std::string> raised;
        EXPECT_TRUE(changes.front().up);
        EXPECT_NEAR(changes.front().t, 0, 1e-6) << "the first cylinder comes up at the start";
        // Compares neighbours, so the final change is used just as a successor. Adding one to the
        // index instead of subtracting one from the unsigned size keeps an empty list from
        // wrapping round.
        for (std::size_t i = 0; i + 1 < changes.size(); ++i) {
            const Change& a = changes[i];
            const Change& next = changes[i + 1];
            // Shows and hides must alternate. Two shows in a row would mean that two cylinders
            // were up together.
            EXPECT_NE(next.up, a.up) << "one up at a time, at " << a.t;
            if (a.up) {
                raised.insert(a.obj);
                // The next change after a show must be the hide of that same cylinder.
                EXPECT_EQ(next.obj, a.obj);
                EXPECT_NEAR(next.t - a.t, 1, 1e-3) << "up for a second";
            } else {
                EXPECT_GE(next.t - a.t, frame - 1e-6) << "a wait lasts a frame at least";
                EXPECT_LE(next.t - a.t, 0.5 + frame + 1e-6) << "gap at " << a.t;
            }
        }
        // Comparing whole sets checks both sides at once: the first three all came up during the
        // run, and C3 did not.
        EXPECT_EQ(raised, (std::set<std::string>{"Group/C0", "Group/C1", "Group/C2"}))
            << "every cylinder but the last";
    }
}

// A lone cylinder is also the last of its list, yet it must be used. Half a second is inside its
// one second up, so it is still active when checked. An empty list must end in a logged error.
TEST(RunCylinders, SingleCylinderComesUpAndAnEmptyGroupSaysSo) {
    Bare one(R"([ { "name": "C", "active": false },
                  { "name": "Group", "components": [ { "type": "run.HurdleVariation",
                      "cylinders": ["C"] } ] } ])");
    one.h.runSeconds(0.5);
    EXPECT_TRUE(one.h.find("C")->activeSelf());
    Bare none(R"([ { "name": "Group", "components": [ { "type": "run.HurdleVariation" } ] } ])");
    none.h.runSeconds(2);
    EXPECT_TRUE(none.h.logged(LogLevel::Error, "cylinders is empty"));
}

// ------------------------------------------------------------------ finish line

// The run with four AI runners parked aside and the finish volume across the course.
RunOptions finishCourse() {
    RunOptions o;
    o.edit = [](Json& s) {
        std::string objects = R"([ { "name": "Far", "position": [0, 0, 60] },
          { "name": "Finish", "position": [0, 1, 50], "scale": [40, 4, 2], "components": [
              { "type": "BoxCollider", "isTrigger": true }, { "type": "run.FinishLine" } ] },
          { "name": "Post", "position": [30, 1, 30], "components": [
              { "type": "BoxCollider" } ] })";
        // The runners stand at x = -12, -9, -6 and -3, well short of the finish at z = 50. Their
        // target at z = 60 lies beyond it.
        for (int i = 0; i < 4; ++i)
            objects += R"(, { "prefab": "run_runner", "name": "R)" + std::to_string(i) +
                       R"(", "position": [)" + std::to_string(-12 + 3 * i) + R"(, 1, 2],
              "overrides": { "run.EnemyControllerRun": { "wanderingPoints": ["Far"] } } })";
        addObjects(s, objects + "]");
    };
    return o;
}

struct Finish {
    // Every test that builds this starts with the race already running, past the cut scene and the
    // countdown.
    Finish() : f(finishCourse()) { f.runToTheRace(); }
    game::run::FinishLine& line() { return *f.h().component<game::run::FinishLine>("Finish"); }
    // Reports `obj` entering the finish volume.
    void enter(std::string_view obj) {
        // Calls the trigger handler directly, without moving anything, so a test decides the exact
        // order and number of entries.
        line().onTriggerEnter(*f.h().component<engine::Collider>(obj));
    }
    void enterPlayer() { line().onTriggerEnter(*f.player().getComponent<engine::Collider>()); }
    int confetti() {
        // The spawn list also holds the player's character, so the entries are filtered by prefab
        // name.
        int n = 0;
        for (const auto& p : f.spawned())
            n += p == "run_confetti" ? 1 : 0;
        return n;
    }
    RunFixture f;
};

// With two runners ahead the player is number 3, wins and adds a third confetti. With three ahead
// the player is number 4, loses, and the confetti count stays at 3.
TEST(RunFinish, PlayerWinsAmongTheFirstThreeAndLosesAfter) {
    for (int before = 0; before <= 4; ++before) {
        // A new run for each count, because the finish line's counter and the decided result carry
        // on within a run.
        Finish t;
        for (int i = 0; i < before; ++i) {
            t.enter("R" + std::to_string(i));
            EXPECT_TRUE(t.f.h().component<EnemyControllerRun>("R" + std::to_string(i))->finished);
        }
        EXPECT_EQ(t.confetti(), before) << "one for every runner across";
        t.enterPlayer();
        const bool wins = before < 3;
        EXPECT_EQ(t.line().playerNumber, before + 1);
        EXPECT_EQ(t.confetti(), before + (wins ? 1 : 0)) << before << " before the player";
        EXPECT_TRUE(t.f.manager().finish);
        // The result panel comes two seconds after the decision, so the check waits slightly
        // longer. Both panels are checked, since exactly one of them may be up.
        t.f.h().runSeconds(2.1);
        EXPECT_EQ(t.f.shown("Canvas/WinPanel"), wins) << before << " before the player";
        EXPECT_EQ(t.f.shown("Canvas/LosePanel"), !wins) << before << " before the player";
    }
}

// The counter goes R0 1, player 2, player 3, R0 4, player 5, and the post leaves it alone.
// Confetti follows the entries up to 4 and stops there, because the player's fifth place earns
// none.
TEST(RunFinish, EveryEntryCountsButTheResultIsDecidedOnce) {
    Finish t;
    t.enter("R0");
    t.enterPlayer(); // second: wins
    t.enter("Post"); // untagged: ignored
    EXPECT_EQ(t.line().playerNumber, 2);
    t.enterPlayer(); // third: confetti again, the result stands
    EXPECT_EQ(t.confetti(), 3);
    t.enter("R0");   // a runner re-entering counts again
    t.enterPlayer(); // fifth: would lose, but the result is decided
    EXPECT_EQ(t.line().playerNumber, 5);
    EXPECT_EQ(t.confetti(), 4);
    // Long enough for a second panel to appear had the fifth place been allowed to overturn the
    // win.
    t.f.h().runSeconds(2.5);
    EXPECT_TRUE(t.f.shown("Canvas/WinPanel"));
    EXPECT_FALSE(t.f.shown("Canvas/LosePanel"));
}

// Here the entry comes from physics: the body is moved into the volume and the trigger has to fire
// by itself. A count of 1 also shows that the crossing was reported once and that no runner was
// counted before it.
TEST(RunFinish, CharacterCrossingTheVolumeWinsTheRace) {
    Finish t;
    engine::GameObject& player = t.f.player();
    player.getComponent<engine::Rigidbody>()->movePosition({0, 2, 50});
    t.f.runUntil([&] { return t.f.manager().finish; }, 1, "the finish");
    EXPECT_EQ(t.line().playerNumber, 1);
    EXPECT_EQ(t.confetti(), 1);
}

} // namespace
