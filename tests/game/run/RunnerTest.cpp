// The AI runner: waiting through the cut scene, the countdown and the revive offer, running
// while the race is on, its patrol, idling after the finish, and the destination volumes
// that redirect it.
#include "RunTestSupport.hpp"

#include "game/run/setNewDestination.hpp"

#include "engine/anim/Animator.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/nav/NavMeshAgent.hpp"
#include "engine/physics/Collider.hpp"

#include <set>

namespace {

using namespace run_test;
using game::run::setNewDestination;

// One runner beside the player's spawn with four patrol points (the last a spare), and a
// destination volume across the course at z = 5 with two way points.
RunOptions oneRunner(std::function<void(Json&)> more = {}) {
    RunOptions o;
    // The extra edit is captured by value because the lambda runs later, inside the RunFixture
    // constructor, when this function has already returned.
    o.edit = [more](Json& s) {
        // Redirect has to stay the last object appended: tests that want a course without the
        // volume erase the final element of the object list.
        addObjects(s, R"([
          { "name": "Points", "children": [
              { "name": "P0", "position": [-4, 0, 10] }, { "name": "P1", "position": [4, 0, 14] },
              { "name": "P2", "position": [-4, 0, 18] }, { "name": "P3", "position": [0, 0, 40] },
              { "name": "W0", "position": [6, 0, 24] }, { "name": "W1", "position": [-6, 0, 30] } ] },
          { "prefab": "run_runner", "name": "Runner", "position": [-4, 1, 0],
            "overrides": { "run.EnemyControllerRun": {
                "wanderingPoints": ["Points/P0", "Points/P1", "Points/P2", "Points/P3"] } } },
          { "name": "Redirect", "position": [0, 1, 5], "scale": [40, 2, 1], "components": [
              { "type": "BoxCollider", "isTrigger": true },
              { "type": "run.setNewDestination", "wayPonits": ["Points/W0", "Points/W1"] } ] } ])");
        // Runs after the objects above are in the document, so a test's own edit can find, change
        // or remove them.
        if (more)
            more(s);
    };
    return o;
}

// Drops the height, because the runner stands about a unit above the ground while the points lie
// at height 0; distances are compared on the ground plane only.
glm::vec2 flat(glm::vec3 p) {
    return {p.x, p.z};
}

// Holds a loaded run scene and its runner. The runner belongs to the scene inside f, so the
// pointer and the references handed out here are good only while that scene is loaded.
struct RunnerFixture {
    explicit RunnerFixture(RunOptions options = oneRunner(), std::uint64_t seed = 1)
        : f(std::move(options), seed) {
        runner = f.h().component<EnemyControllerRun>("Runner");
        EXPECT_NE(runner, nullptr);
    }
    EnemyControllerRun& r() { return *runner; }
    engine::NavMeshAgent& agent() { return *runner->agent; }
    glm::vec2 where() { return flat(runner->transform().position()); }
    glm::vec2 point(const char* name) {
        return flat(f.h().find(std::string("Points/") + name)->transform().position());
    }
    std::string state() { return runner->enemyAnimator->state(); }
    RunFixture f;
    EnemyControllerRun* runner = nullptr;
};

TEST(RunRunner, WaitsThroughCutSceneAndCountdownWithItsFirstDestinationSet) {
    RunnerFixture t;
    // Loading runs no frame, so one is run before the runner's first destination and state are
    // read.
    t.f.h().runFrames(1);
    const glm::vec2 start = t.where();
    EXPECT_EQ(t.r().currentTarget.get(), &t.f.h().find("Points/P0")->transform());
    EXPECT_LT(glm::length(flat(t.agent().destination()) - t.point("P0")), 0.5f);
    EXPECT_TRUE(t.agent().isStopped());
    EXPECT_EQ(t.state(), "idle");

    // About 2.5 s in, still short of the 3 s cut scene; the next second carries it past the end
    // and into the countdown.
    t.f.h().runSeconds(2.5);
    EXPECT_EQ(t.state(), "idle") << "during the cut scene";
    t.f.h().runSeconds(1);
    EXPECT_EQ(t.state(), "enemy_idle") << "after the cut scene";
    t.f.runToTheRace();
    // The start was noted after the first frame, so this covers the whole wait, cut scene and
    // countdown together.
    EXPECT_LT(glm::length(t.where() - start), 0.05f) << "no runner moves before the go signal";

    // Leaves the runner frames of its own in which to act on the go signal that ended the wait.
    t.f.h().runFrames(2);
    EXPECT_TRUE(t.r().resumed);
    EXPECT_FALSE(t.agent().isStopped());
    EXPECT_EQ(t.state(), "run");
    t.f.h().runSeconds(1);
    // At acceleration 20 it reaches speed 4 in 0.2 s, so a second allows about 3.6 units; 1 leaves
    // room for turning.
    EXPECT_GT(glm::length(t.where() - start), 1.0f);
}

TEST(RunRunner, StandsStillWhileTheReviveOfferIsOpenThenRunsOn) {
    RunnerFixture t;
    t.f.runToTheRace();
    // Half a second takes it 1.6 units at most, well short of the volume at z = 5. P0 is therefore
    // still its target when the race resumes, which the destination check below relies on.
    t.f.h().runSeconds(0.5);
    t.f.manager().enableReviePanel();
    t.f.h().runFrames(1);
    EXPECT_TRUE(t.agent().isStopped());
    EXPECT_FALSE(t.r().resumed);
    EXPECT_EQ(t.state(), "enemy_idle");
    const glm::vec2 paused = t.where();
    t.f.h().runSeconds(2);
    EXPECT_LT(glm::length(t.where() - paused), 0.1f);

    // Called directly, so the test needs neither the offer's button nor an ad.
    t.f.manager().revivePlayer();
    t.f.h().runFrames(1);
    EXPECT_TRUE(t.r().resumed);
    EXPECT_FALSE(t.agent().isStopped());
    EXPECT_EQ(t.state(), "run");
    EXPECT_LT(glm::length(flat(t.agent().destination()) - t.point("P0")), 0.5f) << "its old path";
    t.f.h().runSeconds(1);
    EXPECT_GT(glm::length(t.where() - paused), 1.0f);
}

TEST(RunRunner, ReachingItsDestinationWithNoVolumeAheadItStandsInTheRunState) {
    RunnerFixture t(oneRunner([](Json& s) {
        // Nothing between the start and P0.
        auto& objects = s["objects"];
        objects.erase(objects.end() - 1);
    }));
    t.f.runToTheRace();
    t.f.runUntil(
        [&] {
            // Both conditions are needed: the runner may still be moving when it comes within the
            // stopping distance, and it also has no velocity before it sets off.
            return t.agent().remainingDistance() <= t.agent().stoppingDistance &&
                   t.agent().velocity() == glm::vec3(0);
        },
        10, "the arrival");
    t.f.h().runSeconds(1);
    // The agent halts up to 0.3 short of the point, its stopping distance; the rest is slack.
    EXPECT_LT(glm::length(t.where() - t.point("P0")), 0.6f);
    EXPECT_EQ(t.state(), "run");
    // Arriving does not begin a patrol by itself; in these tests one begins with a call to
    // removeTarget.
    EXPECT_FALSE(t.r().followingWayPoint);
}

TEST(RunRunner, FinishedRunnerIdlesAndKeepsItsPath) {
    RunnerFixture t;
    t.f.runToTheRace();
    t.f.h().runSeconds(0.5);
    const glm::vec3 destination = t.agent().destination();
    t.r().finished = true;
    const glm::vec2 at = t.where();
    t.f.h().runSeconds(0.5);
    EXPECT_EQ(t.state(), "idle");
    EXPECT_FALSE(t.agent().isStopped());
    // Exact equality holds because no new destination is given: a second of running covers at most
    // 3.6 units, so the volume at z = 5 has not redirected the runner.
    EXPECT_EQ(t.agent().destination(), destination);
    EXPECT_GT(glm::length(t.where() - at), 0.5f) << "still going where it was going";
    // Even a pause of the race leaves it alone.
    t.f.manager().enableReviePanel();
    t.f.h().runFrames(2);
    EXPECT_FALSE(t.agent().isStopped());
    EXPECT_EQ(t.state(), "idle");
}

TEST(RunRunner, PatrolCyclesThroughAllButTheLastPointAndGoesOnAtEachArrival) {
    RunnerFixture t(oneRunner([](Json& s) { s["objects"].erase(s["objects"].end() - 1); }));
    t.f.runToTheRace();
    EnemyControllerRun& r = t.r();
    // Four points are configured and the last is left out, so the cycle has length three and the
    // fourth call is back at P0.
    const char* expected[] = {"P0", "P1", "P2", "P0"};
    for (const char* name : expected) {
        // removeTarget picks a point only while pointSet is false, so the flag is cleared by hand
        // to ask for the next one without walking there.
        r.pointSet = false;
        r.removeTarget();
        EXPECT_LT(glm::length(flat(t.agent().destination()) - t.point(name)), 0.5f) << name;
        EXPECT_TRUE(r.followingWayPoint);
        const int next = r.pointNumber;
        r.removeTarget(); // a point is set: nothing
        EXPECT_EQ(r.pointNumber, next);
    }

    // Once started it goes on by itself: arriving at P1 sends it to P2.
    r.pointNumber = 1;
    // pointNumber is the index the next pick uses, so 1 with the flag cleared sends the runner to
    // P1.
    r.pointSet = false;
    r.removeTarget();
    t.f.runUntil([&] { return glm::length(flat(t.agent().destination()) - t.point("P2")) < 0.5f; },
                 15, "the patrol's next point");
    // Checked at the moment the destination changes: being near P1 shows that the arrival caused
    // the switch, and that it did not come early.
    EXPECT_LT(glm::length(t.where() - t.point("P1")), 1.0f);
}

TEST(RunRunner, VolumeHandsTheRunnerAWayPointButNeverThePlayer) {
    RunnerFixture t;
    t.f.runToTheRace();
    // The runner needs little more than a second to reach the volume at speed 4; the wait ends as
    // soon as its target is no longer P0.
    t.f.runUntil(
        [&] { return t.r().currentTarget.get() != &t.f.h().find("Points/P0")->transform(); }, 6,
        "the volume");
    // Two way points: always the first.
    EXPECT_EQ(t.r().currentTarget.get(), &t.f.h().find("Points/W0")->transform());
    EXPECT_LT(glm::length(flat(t.agent().destination()) - t.point("W0")), 0.5f);
    // A target given by a volume does not count as part of the patrol.
    EXPECT_FALSE(t.r().followingWayPoint);
    EXPECT_EQ(t.state(), "run");

    // The player's character passing through is ignored.
    auto& volume = *t.f.h().component<setNewDestination>("Redirect");
    // The handler is called directly, so the player need not cross the volume. Both templates
    // carry the tag Player, so the tag cannot tell them apart; the player's character has no
    // run.EnemyControllerRun.
    volume.onTriggerEnter(*t.f.player().getComponent<engine::Collider>());
    EXPECT_EQ(t.r().currentTarget.get(), &t.f.h().find("Points/W0")->transform());
}

TEST(RunRunner, VolumeDrawsAnyWayPointButTheLast) {
    RunnerFixture t(oneRunner([](Json& s) {
        // Three way points leave two to draw from, since the last is excluded; with the default
        // two there would be nothing to choose.
        componentOf(s, "Redirect", "run.setNewDestination")["wayPonits"] =
            Json::array({"Points/W0", "Points/W1", "Points/P3"});
    }));
    t.f.h().runFrames(1);
    auto& volume = *t.f.h().component<setNewDestination>("Redirect");
    auto& collider = *t.r().getComponent<engine::Collider>();
    std::set<std::string> drawn;
    // With even odds, 40 draws would miss one of the two points about twice in 2^40 runs. The set
    // comparison also fails if P3 is ever drawn.
    for (int i = 0; i < 40; ++i) {
        volume.onTriggerEnter(collider);
        drawn.insert(t.r().currentTarget->gameObject().name());
    }
    EXPECT_EQ(drawn, (std::set<std::string>{"W0", "W1"}));
}

TEST(RunRunner, SetTargetGivesABumpedRunnerItsAgentBack) {
    RunnerFixture t;
    t.f.runToTheRace();
    // Switched off by hand to put the runner in the state of a bumped one; setTarget must turn the
    // agent on again as well as send it to the new point.
    t.agent().setEnabled(false);
    t.r().setTarget(&t.f.h().find("Points/W1")->transform());
    EXPECT_TRUE(t.agent().enabled());
    EXPECT_FALSE(t.agent().isStopped());
    EXPECT_LT(glm::length(flat(t.agent().destination()) - t.point("W1")), 0.5f);
}

} // namespace
