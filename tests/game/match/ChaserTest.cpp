// The chaser: its wander loop over the way points, chasing a moving target, being stopped
// and resumed, way point and jump markers, and turning while it brushes an obstacle.
#include "MatchTestSupport.hpp"

#include "game/match/ControlEnemyBehaviour.hpp"

#include "engine/anim/Animator.hpp"
#include "engine/core/base/Log.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/nav/NavMeshAgent.hpp"
#include "engine/physics/Collider.hpp"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>

namespace {

using namespace match_test;
using engine::LogLevel;

// The match scene with one chaser (Chaser2) besides the player, nothing started.
MatchOptions loneChaser() {
    MatchOptions o;
    // With the tutorial at 0 there is no countdown, and running set in the Manager keeps the match
    // from starting. The clock then stands still until a test calls runClock.
    o.tutorial = 0;
    o.edit = [](Json& s) {
        auto& objects = s["objects"];
        // remove_if only moves the kept objects to the front, so erase has to cut off the tail. An
        // object without a name reads as "" and is kept.
        objects.erase(std::remove_if(objects.begin(), objects.end(),
                                     [](const Json& o) {
                                         std::string n = o.value("name", "");
                                         return n.starts_with("Chaser") && n != "Chaser2";
                                     }),
                      objects.end());
        auto& mgr = componentOf(s, "Manager", "match.Manager");
        // The list must not name the erased chasers. The null slot is the player's, Chaser2
        // becomes index 1, hence chaser(1) and carrier(1) in the tests, and Bystander fills the
        // last entry, which takes part in nothing.
        mgr["players"] = Json::array({nullptr, "Chaser2", "Bystander"});
        mgr["running"] = true;
    };
    return o;
}

// Sets the clock going without the starting draw, so nobody holds a bomb unless a test hands one
// out. 1000 s is far longer than the 90 s the longest of these tests may run, so no run-out stops
// the chaser.
void runClock(Manager& m) {
    m.timeInSeconds = 1000;
    m.currentTime = 1000;
    m.startTime = true;
}

// Position in the ground plane.
glm::vec2 flat(glm::vec3 p) {
    // World z becomes y of the result. Height is dropped so that a point above or below the ground
    // still compares equal to the place beneath it.
    return {p.x, p.z};
}

// The index in `points` of the way point nearest to `p` in the ground plane.
int nearest(const std::vector<engine::Ref<engine::Transform>>& points, glm::vec3 p) {
    // Stays -1 for an empty list. The strict comparison below keeps the lower index when two
    // points are equally near.
    int best = -1;
    float bestDistance = 1e9f;
    for (int i = 0; i < int(points.size()); ++i) {
        float d = glm::length(flat(points[i]->position()) - flat(p));
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// Records the index of each new destination over more than one lap and compares the sequence with
// the expected cycle, so both the order and the wrap are checked.
TEST(ChaserWander, VisitsEveryWayPointButTheLastInOrder) {
    MatchFixture m(loneChaser());
    m.h().runFrames(1);
    EnemyController& chaser = m.chaser(1);
    const int listLength = int(chaser.wanderingPoints.size());
    // With two points the cycle would have a single destination. It would never change, and the
    // loop below could not record a second one.
    ASSERT_GE(listLength, 3);
    runClock(m.manager());

    // Follow the destinations the chaser is given, and check it actually gets there.
    std::vector<int> order;
    glm::vec3 lastDestination(1e9f);
    // Gives up after 90 s at 60 frames a second. It normally ends sooner, once two destinations
    // more than the list's length have been seen.
    for (int frame = 0; frame < 60 * 90 && int(order.size()) < listLength + 2; ++frame) {
        m.h().runFrames(1);
        glm::vec3 d = chaser.agent->destination();
        // A new destination is noticed by its change. The starting value of 1e9 is far from any
        // way point, so the first one counts as new as well.
        if (glm::length(flat(d) - flat(lastDestination)) > 0.01f) {
            // The check concerns the destination just left, so there is nothing to check at the
            // first one.
            if (!order.empty()) {
                glm::vec3 reached = chaser.transform().position();
                EXPECT_LT(glm::length(flat(reached) - flat(lastDestination)), 1.0f)
                    << "left way point " << order.back() << " before reaching it";
            }
            order.push_back(nearest(chaser.wanderingPoints, d));
            lastDestination = d;
        }
    }
    std::vector<int> expected;
    // With five points the lap is 0, 1, 2, 3, and the seven expected entries are 0, 1, 2, 3, 0, 1,
    // 2. Index 4 never appears.
    for (int k = 0; k < listLength + 2; ++k)
        expected.push_back(k % (listLength - 1));
    EXPECT_EQ(order, expected) << "the last way point is never a destination";
}

// The first call moves pointNumber from 0 to 1 and sets pointSet. While pointSet holds, further
// calls return without counting, so a caller may repeat the call without skipping way points.
TEST(ChaserWander, RemoveTargetOnlyActsOnceUntilArrival) {
    MatchFixture m(loneChaser());
    m.h().runFrames(1);
    EnemyController& chaser = m.chaser(1);
    chaser.removeTarget();
    EXPECT_TRUE(chaser.pointSet);
    EXPECT_TRUE(chaser.followingWayPoint);
    EXPECT_EQ(chaser.pointNumber, 1);
    chaser.removeTarget();
    chaser.removeTarget();
    EXPECT_EQ(chaser.pointNumber, 1) << "repeats do nothing while a way point is given";
}

TEST(ChaserWander, StandsStillAndIdlesUntilTheClockRuns) {
    MatchFixture m; // countdown
    m.h().runFrames(1);
    EnemyController& chaser = m.chaser(1);
    EXPECT_EQ(chaser.enemyAnimator->state(), "idle");
    // About 3.5 s in, the countdown is on its last step, as the clock starts at 4 s. The next
    // second carries the match past that start.
    m.h().runSeconds(3.5);
    EXPECT_FALSE(chaser.followingWayPoint);
    EXPECT_FALSE(chaser.target);
    m.h().runSeconds(1);
    // Either state is right, because the starting draw may have given this chaser a bomb and with
    // it a target.
    EXPECT_TRUE(chaser.followingWayPoint || chaser.target) << "moving once the clock runs";
    EXPECT_EQ(chaser.enemyAnimator->state(), "run");
}

TEST(ChaserChase, FollowsAMovingTargetEveryFrame) {
    MatchFixture m(loneChaser());
    m.h().runFrames(1);
    EnemyController& chaser = m.chaser(1);
    runClock(m.manager());
    // The chaser on its own: its carrier would send a free character back to wandering.
    m.carrier(1).setEnabled(false);
    engine::Transform& target = m.h().find("WayPoints/Spare")->transform();
    chaser.setTarget(&target);
    EXPECT_FALSE(chaser.followingWayPoint);
    EXPECT_FALSE(chaser.pointSet);
    for (int i = 0; i < 5; ++i) {
        // Moves the target along x from -6 to 2 in steps of 2. The destination must follow within
        // one frame, so a chaser that set it only once would fail at the second step.
        target.setPosition(glm::vec3(-6 + 2.0f * i, 0, 3));
        m.h().runFrames(1);
        EXPECT_LT(glm::length(flat(chaser.agent->destination()) - flat(target.position())), 0.1f)
            << "step " << i;
    }
    // Getting close to its target does not send it back to wandering.
    EXPECT_FALSE(chaser.followingWayPoint);
}

TEST(ChaserChase, StoppedAtTheRunOutAndResumedAfterAReward) {
    MatchFixture m(loneChaser());
    m.h().runFrames(1);
    BombController& carrier = m.carrier(1);
    EnemyController& chaser = m.chaser(1);
    runClock(m.manager());
    // Lets the chaser set off first, so that the stop acts on a moving agent.
    m.h().runFrames(2);
    carrier.stopAgent();
    EXPECT_TRUE(chaser.agent->isStopped());
    EXPECT_EQ(chaser.enemyAnimator->state(), "idle");
    const glm::vec3 at = chaser.transform().position();
    m.h().runSeconds(1);
    // Both distances are measured from the place of the stop: under 0.3 counts as standing, and
    // over 0.5 after the resume shows that it really moved on.
    EXPECT_LT(glm::length(flat(chaser.transform().position()) - flat(at)), 0.3f);
    carrier.resumeAgentAfterAd();
    EXPECT_FALSE(chaser.agent->isStopped());
    EXPECT_EQ(chaser.enemyAnimator->state(), "run");
    m.h().runSeconds(1);
    EXPECT_GT(glm::length(flat(chaser.transform().position()) - flat(at)), 0.5f);
}

// Takes resumeAgents through its three cases: a target to chase, a holder without a target, and a
// free chaser, which goes back to the way point at pointNumber.
TEST(ChaserChase, ResumeAgentsWritesItsDebugLines) {
    MatchFixture m(loneChaser());
    m.h().runFrames(1);
    EnemyController& chaser = m.chaser(1);
    // Written to the field directly, so that the destination and flags setTarget would change stay
    // out of the test.
    chaser.target = &m.h().find("WayPoints/Spare")->transform();
    chaser.resumeAgents();
    EXPECT_TRUE(m.h().logged(LogLevel::Info, "resumed"));
    chaser.target = nullptr;
    m.setBombs({1});
    chaser.resumeAgents();
    EXPECT_TRUE(m.h().logged(LogLevel::Info, "stoped"));
    m.setBombs({});
    chaser.pointNumber = 2;
    chaser.resumeAgents();
    EXPECT_LT(glm::length(flat(chaser.agent->destination()) -
                          flat(chaser.wanderingPoints[2]->position())),
              0.1f);
}

// ------------------------------------------------------------------ markers

TEST(ChaserMarkers, WayPointMarkersCountOnlyFromPointHitOneAndAHalf) {
    MatchFixture m(loneChaser());
    m.h().runFrames(1);
    EnemyController& chaser = m.chaser(1);
    runClock(m.manager());
    auto* marker = m.h().component<engine::Collider>("Markers/Point1");
    ASSERT_NE(marker, nullptr);
    const int length = int(chaser.wanderingPoints.size());

    // Just under the limit of 1.5 the marker is ignored. The limit itself already counts, as the
    // next step shows. The handler is called directly, so the chaser need not stand at the marker.
    chaser.pointHit = 1.4f;
    chaser.pointNumber = 1;
    chaser.onTriggerEnter(*marker);
    EXPECT_EQ(chaser.pointNumber, 1);

    // Free: heads for the next way point at once, facing it.
    chaser.pointHit = 1.5f;
    chaser.onTriggerEnter(*marker);
    EXPECT_EQ(chaser.pointNumber, 2);
    glm::vec3 next = chaser.wanderingPoints[2]->position();
    EXPECT_LT(glm::length(flat(chaser.agent->destination()) - flat(next)), 0.1f);
    glm::vec3 facing = chaser.transform().forward();
    glm::vec2 toward = glm::normalize(flat(next) - flat(chaser.transform().position()));
    // A dot product of 0.99 allows about 8 degrees between the facing and the direction to the way
    // point.
    EXPECT_GT(glm::dot(glm::normalize(flat(facing)), toward), 0.99f);

    // The count wraps before the last entry.
    chaser.pointNumber = length - 2;
    // With five points, 3 is the last index in use. One more would be 4, the entry that is never a
    // destination, so the count goes to 0.
    chaser.onTriggerEnter(*marker);
    EXPECT_EQ(chaser.pointNumber, 0);

    // A holder without a target only counts.
    m.setBombs({1});
    const glm::vec3 before = chaser.agent->destination();
    chaser.onTriggerEnter(*marker);
    EXPECT_EQ(chaser.pointNumber, 1);
    EXPECT_LT(glm::length(chaser.agent->destination() - before), 1e-4f);

    // With a target, the chase is given again.
    engine::Transform& target = m.h().find("WayPoints/Spare")->transform();
    chaser.target = &target;
    chaser.pointSet = true;
    chaser.onTriggerEnter(*marker);
    // The count stays at 1 during a chase, so the marker does not use up a way point.
    EXPECT_EQ(chaser.pointNumber, 1);
    EXPECT_FALSE(chaser.pointSet);
    EXPECT_LT(glm::length(flat(chaser.agent->destination()) - flat(target.position())), 0.1f);
}

TEST(ChaserMarkers, OtherTriggersAreNotWayPointMarkers) {
    MatchFixture m(loneChaser());
    m.h().runFrames(1);
    EnemyController& chaser = m.chaser(1);
    // Well above the limit of 1.5, so the marker's kind is the only reason left for it to be
    // ignored.
    chaser.pointHit = 2;
    chaser.onTriggerEnter(*m.h().component<engine::Collider>("Markers/Jump1"));
    EXPECT_EQ(chaser.pointNumber, 0);
}

// The object must have a collider, since the result is dereferenced unchecked.
engine::Collider& colliderOf(engine::GameObject& object) {
    return *object.getComponent<engine::Collider>();
}

TEST(ChaserMarkers, JumpMarkerMakesTheChaserJump) {
    MatchFixture m(loneChaser());
    m.h().runFrames(1);
    auto* sensor = m.h().component<game::match::ControlEnemyBehaviour>("Chaser2/Sensor");
    ASSERT_NE(sensor, nullptr);
    EXPECT_EQ(sensor->enemy.get(), &m.chaser(1));
    sensor->onTriggerEnter(*m.h().component<engine::Collider>("Markers/Jump1"));
    EXPECT_EQ(m.chaser(1).enemyAnimator->state(), "jump");
    // Anything else passing through the sensor changes nothing.
    m.chaser(1).enemyAnimator->play("run");
    // The state was put back to run just before. Otherwise the earlier jump would still be there
    // and a wrong second one could not be told from it.
    sensor->onTriggerEnter(*m.h().component<engine::Collider>("Markers/Point1"));
    sensor->onTriggerEnter(colliderOf(*m.h().find("Arena/Hurdle1")));
    EXPECT_EQ(m.chaser(1).enemyAnimator->state(), "run");
}

TEST(ChaserMarkers, BrushingAHurdleTurnsTheChaserThreeDegreesPerSecond) {
    MatchFixture m(loneChaser());
    m.h().runFrames(1);
    auto* sensor = m.h().component<game::match::ControlEnemyBehaviour>("Chaser2/Sensor");
    ASSERT_NE(sensor, nullptr);
    engine::GameObject& hurdle = *m.h().find("Arena/Hurdle1");
    engine::Transform& body = m.chaser(1).transform();
    const glm::quat before = body.rotation();
    const glm::vec3 where = body.position();
    // One direct call stands for one frame of contact, so the turn is 3 degrees times 1/60 s, or
    // 0.05 degrees.
    sensor->onTriggerStay(colliderOf(hurdle));
    // The rotation that leads from the old orientation to the new one, in world space. Its angle
    // and axis are checked separately.
    const glm::quat turn = body.rotation() * glm::inverse(before);
    const float degrees = glm::degrees(glm::angle(turn));
    EXPECT_NEAR(degrees, 3.0f / 60.0f, 1e-3f) << "one frame of stay";
    // The axis is the hurdle's position taken as a direction from the world's origin. The absolute
    // value accepts either sign, as an axis and its opposite describe the same line.
    EXPECT_GT(std::abs(glm::dot(glm::normalize(glm::axis(turn)),
                                glm::normalize(hurdle.transform().position()))),
              0.999f);
    EXPECT_LT(glm::length(body.position() - where), 1e-4f) << "turns in place";
    // A way point marker in the sensor turns nothing.
    const glm::quat still = body.rotation();
    sensor->onTriggerStay(*m.h().component<engine::Collider>("Markers/Point1"));
    EXPECT_LT(glm::angle(body.rotation() * glm::inverse(still)), 1e-6f);
}

TEST(ChaserMarkers, ChasersJumpAtJumpMarkersDuringAMatch) {
    MatchFixture m({.tutorial = 0});
    bool jumped = false;
    // Allows a minute of play and stops at the first jump. The state is read after each frame, and
    // index 0 is left out because the player has no chaser.
    for (int i = 0; i < 60 * 60 && !jumped; ++i) {
        m.h().runFrames(1);
        for (int c = 1; c < m.participants() && !jumped; ++c)
            jumped = m.chaser(c).enemyAnimator->state() == "jump";
    }
    EXPECT_TRUE(jumped) << "no chaser crossed a jump marker in a minute";
}

} // namespace
