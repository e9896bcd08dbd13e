// Navigation agents in scenes: baking on load, paths found at once, arrival, stop and
// resume, disabling, the body they drive, avoidance that still lets them touch.
#include "PhysicsTestSupport.hpp"

#include "engine/core/base/Log.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/nav/NavMesh.hpp"
#include "engine/nav/NavMeshAgent.hpp"
#include "engine/nav/NavigationSystem.hpp"
#include "engine/physics/Rigidbody.hpp"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// A static arena 30 × 30 (top at y = 0) and whatever objects `extra` adds.
std::string arena(const std::string& extra, const std::string& settings = "{}") {
    return R"({"settings": {"navigation": )" + settings + R"(}, "objects": [
      {"name": "Arena", "static": true, "children": [
        {"name": "Floor", "position": [0, -0.5, 0], "scale": [30, 1, 30],
         "components": [{"type": "BoxCollider"}]}]})" +
           (extra.empty() ? "" : ", " + extra) + "]}";
}

std::string agentAt(const char* name, glm::vec3 p, const std::string& fields = "",
                    bool withBody = false) {
    std::string agent = R"({"type": "NavMeshAgent")" + (fields.empty() ? "" : ", " + fields) + "}";
    std::string body = withBody ? R"(, {"type": "Rigidbody", "constraints": "FreezeRotation"},
        {"type": "CapsuleCollider", "center": [0, 1, 0]}, {"type": "test.ContactRecorder"})"
                                : "";
    return std::string(R"({"name": ")") + name + R"(", "position": [)" + std::to_string(p.x) +
           ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + R"(], "components": [)" +
           agent + body + "]}";
}

class NavAgents : public ::testing::Test {
protected:
    engine::testing::Harness h{phystest::options()};
    NavMeshAgent& agent(std::string_view path) { return *h.component<NavMeshAgent>(path); }
    glm::vec3 at(std::string_view path) { return h.find(path)->transform().position(); }
    int warnings(std::string_view text) {
        int n = 0;
        for (const auto& l : h.logs())
            n += l.level == LogLevel::Warning && l.text.find(text) != std::string::npos;
        return n;
    }
};

float flatDistance(glm::vec3 a, glm::vec3 b) {
    return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}

class NavArrival : public NavAgents, public ::testing::WithParamInterface<float> {};

TEST_P(NavArrival, ReachesItsDestinationWithRemainingDistanceWithinStoppingDistance) {
    const float stopping = GetParam();
    phystest::load(
        h, arena(agentAt("Runner", {-8, 0, -3},
                         R"("speed": 4, "stoppingDistance": )" + std::to_string(stopping))));
    h.runFrames(1);
    NavMeshAgent& a = agent("Runner");
    ASSERT_TRUE(a.isOnNavMesh());
    const glm::vec3 target(7, 0, 5);
    ASSERT_TRUE(a.setDestination(target));
    // Right away, in the same frame: the whole way, which is straight on an open floor.
    EXPECT_NEAR(a.remainingDistance(), flatDistance({-8, 0, -3}, target), 0.1f);
    EXPECT_NEAR(flatDistance(a.destination(), target), 0, 0.05f);
    EXPECT_TRUE(a.hasPath());

    float before = a.remainingDistance();
    h.runFrames(30);
    EXPECT_LT(a.remainingDistance(), before - 1.0f); // on its way
    EXPECT_GT(glm::length(a.velocity()), 1.0f);

    ASSERT_TRUE(h.runUntil([&] { return a.remainingDistance() <= a.stoppingDistance; }, 10));
    h.runFrames(10);
    EXPECT_LE(a.remainingDistance(), stopping);
    EXPECT_NEAR(flatDistance(at("Runner"), target), std::max(stopping, 0.0f), 0.3f);
    EXPECT_LE(flatDistance(at("Runner"), target), stopping + 0.01f);
    EXPECT_EQ(a.velocity(), glm::vec3(0)); // it stays there
    EXPECT_NEAR(at("Runner").y, 0, 0.15f); // on the floor
}

INSTANTIATE_TEST_SUITE_P(StoppingDistances, NavArrival, ::testing::Values(0.0f, 0.5f, 2.0f));

TEST_F(NavAgents, RemainingDistanceFollowsThePathAroundAWall) {
    phystest::load(h, arena(R"({"name": "Wall", "static": true, "position": [0, 1, 0],
        "scale": [2, 2, 12], "components": [{"type": "BoxCollider"}]}, )" +
                            agentAt("Runner", {-5, 0, 0}, R"("speed": 5)")));
    h.runFrames(1);
    NavMeshAgent& a = agent("Runner");
    ASSERT_TRUE(a.setDestination({5, 0, 0}));
    // Round the wall's end (z = 6 plus the agent radius): about 7.4 + 3 + 7.4.
    EXPECT_GT(a.remainingDistance(), 16.0f);
    EXPECT_LT(a.remainingDistance(), 19.5f);
    ASSERT_TRUE(h.runUntil([&] { return a.remainingDistance() <= a.stoppingDistance; }, 10));
    EXPECT_LE(flatDistance(at("Runner"), {5, 0, 0}), 0.01f);
}

TEST_F(NavAgents, DestinationMovedEveryFrameIsFollowedRoundAWall) {
    // A chase: the destination moves a little every frame, from open floor across to the
    // far side of a wall, then stops there. Each frame the agent's way is as long as the
    // shortest path from where it stands, and it ends where it was last sent.
    phystest::load(h, arena(R"({"name": "Wall", "static": true, "position": [0, 1, 0],
        "scale": [2, 2, 12], "components": [{"type": "BoxCollider"}]}, )" +
                            agentAt("Chaser", {-8, 0, -3}, R"("speed": 3)")));
    h.runFrames(1);
    NavMeshAgent& a = agent("Chaser");
    const NavMesh& mesh = *h.engine().subsystem<NavigationSystem>()->navMesh();
    glm::vec3 target(-4, 0, 3);
    for (int i = 0; i < 240; ++i) {
        if (target.x < 5)
            target.x += 0.05f;
        ASSERT_TRUE(a.setDestination(target));
        if (std::abs(target.x) > 2.0f) { // clear of the wall and the mesh kept from it
            ASSERT_LT(flatDistance(a.destination(), target), 0.01f) << "frame " << i;
        }
        const NavPath fresh = mesh.findPath(at("Chaser"), a.destination());
        ASSERT_TRUE(fresh.complete);
        ASSERT_NEAR(a.remainingDistance(), fresh.length, 0.05f * fresh.length + 0.1f)
            << "frame " << i << ", the destination at x = " << target.x;
        h.runFrames(1);
    }
    ASSERT_TRUE(h.runUntil([&] { return a.remainingDistance() <= a.stoppingDistance; }, 10));
    EXPECT_LE(flatDistance(at("Chaser"), a.destination()), 0.01f);
}

TEST_F(NavAgents, StoppedAgentHoldsStillKeepsStoppedOnANewDestinationAndResumes) {
    phystest::load(h, arena(agentAt("Runner", {-10, 0, 0}, R"("speed": 4)")));
    h.runFrames(1);
    NavMeshAgent& a = agent("Runner");
    ASSERT_TRUE(a.setDestination({10, 0, 0}));
    h.runFrames(30);
    a.stop();
    EXPECT_TRUE(a.isStopped());
    h.runFrames(2);
    const glm::vec3 held = at("Runner");
    const float left = a.remainingDistance();
    h.runFrames(30);
    EXPECT_EQ(at("Runner"), held);
    EXPECT_FLOAT_EQ(a.remainingDistance(), left);
    EXPECT_EQ(a.velocity(), glm::vec3(0));

    ASSERT_TRUE(a.setDestination({held.x, 0, 8}));
    EXPECT_TRUE(a.isStopped());
    EXPECT_NEAR(a.remainingDistance(), 8, 0.1f); // the new path, at once
    h.runFrames(30);
    EXPECT_EQ(at("Runner"), held);

    a.resume();
    EXPECT_FALSE(a.isStopped());
    ASSERT_TRUE(h.runUntil([&] { return a.remainingDistance() <= a.stoppingDistance; }, 5));
    EXPECT_NEAR(at("Runner").z, 8, 0.01f);
    EXPECT_EQ(warnings("NavMeshAgent"), 0);
}

TEST_F(NavAgents, DisabledAgentStandsStillWarnsOnceAndRejoinsWhereItsObjectStands) {
    phystest::load(h, arena(agentAt("Runner", {-10, 0, 0}, R"("speed": 4)")));
    h.runFrames(1);
    NavMeshAgent& a = agent("Runner");
    ASSERT_TRUE(a.setDestination({10, 0, 0}));
    h.runFrames(20);
    a.setEnabled(false);
    EXPECT_FALSE(a.isOnNavMesh());
    const glm::vec3 held = at("Runner");
    h.runFrames(20);
    EXPECT_EQ(at("Runner"), held); // a disabled agent does not move its object

    EXPECT_FALSE(a.setDestination({0, 0, 5}));
    a.stop();
    a.resume();
    EXPECT_FALSE(a.isStopped());
    EXPECT_EQ(warnings("does nothing"), 1); // once, for the first of the three
    EXPECT_EQ(warnings("disabled"), 1);

    h.find("Runner")->transform().setPosition({3, 0.3f, -4});
    a.setEnabled(true);
    EXPECT_TRUE(a.isOnNavMesh());
    EXPECT_FALSE(a.hasPath()); // its old path ended with the disable
    EXPECT_NEAR(flatDistance(at("Runner"), {3, 0, -4}), 0, 0.01f);
    EXPECT_NEAR(at("Runner").y, 0, 0.15f); // on the mesh
    ASSERT_TRUE(a.setDestination({3, 0, 4}));
    EXPECT_NEAR(a.remainingDistance(), 8, 0.1f);
}

TEST_F(NavAgents, AgentDrivesItsBodyKinematicallyAndABumpThrowsItWhileDisabled) {
    phystest::load(h, arena(agentAt("Runner", {0, 0, 0}, "", true)));
    h.runFrames(1);
    NavMeshAgent& a = agent("Runner");
    Rigidbody& rb = *h.component<Rigidbody>("Runner");
    EXPECT_TRUE(rb.isDriven());
    EXPECT_FALSE(rb.isKinematic); // its own flag is untouched
    rb.addForce({4000, 0, 0});    // ignored while the agent drives it
    phystest::runFixedSteps(h, 3);
    EXPECT_NEAR(at("Runner").x, 0, 1e-4f);

    // The bump: the agent is switched off, then the force thrown.
    a.setEnabled(false);
    EXPECT_FALSE(rb.isDriven());
    rb.addForce({4000, 0, 0});
    phystest::runFixedSteps(h, 1);
    EXPECT_NEAR(rb.velocity.x, 4000 * 0.02f, 0.5f);
    phystest::runFixedSteps(h, 10);
    EXPECT_GT(at("Runner").x, 5.0f);

    // Control back: driven again, where it landed.
    glm::vec3 landed = at("Runner");
    a.setEnabled(true);
    EXPECT_TRUE(rb.isDriven());
    EXPECT_EQ(rb.velocity, glm::vec3(0));
    EXPECT_NEAR(flatDistance(at("Runner"), landed), 0, 0.05f);
}

TEST_F(NavAgents, AgentOffTheMeshWarnsOnceAndStays) {
    phystest::load(h, arena(agentAt("Lost", {0, 40, 0})));
    h.runFrames(1);
    NavMeshAgent& a = agent("Lost");
    EXPECT_FALSE(a.isOnNavMesh());
    EXPECT_FALSE(a.setDestination({1, 0, 1}));
    EXPECT_FALSE(a.setDestination({2, 0, 1}));
    a.stop();
    EXPECT_FALSE(a.isStopped());
    EXPECT_EQ(warnings("not on a navigation mesh"), 1);
    h.runFrames(10);
    EXPECT_EQ(at("Lost"), glm::vec3(0, 40, 0));
}

TEST_F(NavAgents, SceneWithoutWalkableGeometryWarnsAndItsAgentsStay) {
    // The floor is not marked static: it is not walkable.
    phystest::load(h, R"({"objects": [
      {"name": "Floor", "position": [0, -0.5, 0], "scale": [30, 1, 30],
       "components": [{"type": "BoxCollider"}]},
      {"name": "Walker", "components": [{"type": "NavMeshAgent"}]}]})");
    EXPECT_EQ(warnings("has no walkable geometry"), 1);
    EXPECT_EQ(h.engine().subsystem<NavigationSystem>()->navMesh(), nullptr);
    h.runFrames(1);
    EXPECT_FALSE(agent("Walker").setDestination({3, 0, 0}));
    h.runFrames(10);
    EXPECT_EQ(at("Walker"), glm::vec3(0));
}

TEST_F(NavAgents, AgentsAvoidEachOtherYetTouch) {
    phystest::load(h, arena(agentAt("A", {-4, 0, 0}, R"("speed": 3)", true) + ", " +
                            agentAt("B", {4, 0, 0}, R"("speed": 3)", true)));
    h.runFrames(1);
    // Both make for the same spot: avoidance keeps them from meeting head on, but their
    // colliders (radius 0.5) must still touch, so a bomb can pass.
    ASSERT_TRUE(agent("A").setDestination({0, 0, 0}));
    ASSERT_TRUE(agent("B").setDestination({0, 0, 0}));
    h.runSeconds(4);
    auto* a = h.component<phystest::ContactRecorder>("A");
    auto* b = h.component<phystest::ContactRecorder>("B");
    EXPECT_GE(a->count("collisionEnter", "B"), 1);
    EXPECT_GE(b->count("collisionEnter", "A"), 1);
    EXPECT_GT(flatDistance(at("A"), at("B")), 0.5f); // not on top of each other
}

TEST_F(NavAgents, AgentsWalkingHeadOnStepAsideBeforeTheyMeetAndPass) {
    // Far apart they walk straight (nothing to avoid); coming near, each steers aside.
    phystest::load(h, arena(agentAt("A", {-8, 0, 0}, R"("speed": 3)") + ", " +
                            agentAt("B", {8, 0, 0}, R"("speed": 3)")));
    h.runFrames(1);
    ASSERT_TRUE(agent("A").setDestination({8, 0, 0}));
    ASSERT_TRUE(agent("B").setDestination({-8, 0, 0}));
    float asideWhileApart = 0;
    for (int i = 0; i < 600 && at("A").x < 0; ++i) {
        h.runFrames(1);
        if (flatDistance(at("A"), at("B")) > 1.5f)
            asideWhileApart = std::max({asideWhileApart, std::abs(at("A").z), std::abs(at("B").z)});
    }
    EXPECT_GT(asideWhileApart, 0.2f);
    ASSERT_TRUE(h.runUntil(
        [&] { return agent("A").remainingDistance() <= 0 && agent("B").remainingDistance() <= 0; },
        10));
}

TEST_F(NavAgents, CrowdPressingOnOneSpotDoesNotPackTighterThanItsRadius) {
    // Sixty agents all make for the same point by a wall, and keep pressing on it.
    std::string crowd;
    for (int i = 0; i < 60; ++i) {
        const glm::vec3 p(-9.0f + float(i % 10) * 2, 0, -10.0f + float(i / 10) * 2);
        crowd += (i ? ", " : "") + agentAt(("A" + std::to_string(i)).c_str(), p);
    }
    phystest::load(h, arena(crowd));
    h.runFrames(1);
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE(agent("A" + std::to_string(i)).setDestination({0, 0, 14}));
    h.runSeconds(12);
    // Held 0.9 radii apart (radius 0.5) however hard the ones behind push; the crowd's own
    // push gives way under that pressure and packed them to a third of it.
    float closest = 1e9f;
    for (int i = 0; i < 60; ++i) {
        const glm::vec3 a = at("A" + std::to_string(i));
        EXPECT_TRUE(agent("A" + std::to_string(i)).isOnNavMesh());
        EXPECT_LT(std::max(std::abs(a.x), std::abs(a.z)), 15.0f) << "A" << i << " left the floor";
        for (int j = i + 1; j < 60; ++j)
            closest = std::min(closest, flatDistance(a, at("A" + std::to_string(j))));
    }
    EXPECT_GT(closest, 0.8f);
}

TEST_F(NavAgents, AgentTurnsToFaceItsMotionAtItsAngularSpeed) {
    phystest::load(h, arena(agentAt("Runner", {0, 0, -10}, R"("angularSpeed": 90)")));
    h.runFrames(1);
    NavMeshAgent& a = agent("Runner");
    ASSERT_TRUE(a.setDestination({12, 0, -10})); // along +X; it faces +Z
    h.runFrames(30);                             // half a second at 90°/s: about 45° round
    glm::vec3 f = h.find("Runner")->transform().forward();
    float yaw = glm::degrees(std::atan2(f.x, f.z));
    EXPECT_GT(yaw, 30.0f);
    EXPECT_LT(yaw, 60.0f);
    h.runFrames(60);
    f = h.find("Runner")->transform().forward();
    EXPECT_NEAR(f.x, 1, 0.02f);
    EXPECT_NEAR(f.y, 0, 1e-4f);
}

TEST_F(NavAgents, AgentParentedUnderAMovingObjectIsCarried) {
    phystest::load(
        h, arena(R"({"name": "Carrier", "children": [)" + agentAt("Rider", {0, 0, 0}) + "]}"));
    h.runFrames(1);
    Transform& carrier = h.find("Carrier")->transform();
    for (int i = 0; i < 60; ++i) {
        carrier.setPosition(carrier.position() + glm::vec3(3.0f / 60, 0, 0));
        h.runFrames(1);
    }
    EXPECT_NEAR(at("Carrier/Rider").x, 3, 0.01f);
    EXPECT_TRUE(agent("Carrier/Rider").isOnNavMesh());
    // And it still walks from where it was carried to.
    ASSERT_TRUE(agent("Carrier/Rider").setDestination({3, 0, 4}));
    EXPECT_NEAR(agent("Carrier/Rider").remainingDistance(), 4, 0.1f);
}

TEST_F(NavAgents, SpeedChangesTakeEffectAtOnce) {
    phystest::load(h, arena(agentAt("Runner", {-12, 0, 0}, R"("speed": 2, "acceleration": 100)")));
    h.runFrames(1);
    NavMeshAgent& a = agent("Runner");
    ASSERT_TRUE(a.setDestination({12, 0, 0}));
    h.runFrames(30);
    EXPECT_NEAR(glm::length(a.velocity()), 2, 0.1f);
    a.speed = 6; // the chase bonus: base 4 plus half of it, and so on
    h.runFrames(30);
    EXPECT_NEAR(glm::length(a.velocity()), 6, 0.2f);
}

TEST_F(NavAgents, DestinationSetBeforeTheFirstFrameIsPlanned) {
    phystest::load(h, arena(agentAt("Runner", {0, 0, 0})));
    NavMeshAgent& a = agent("Runner");
    ASSERT_TRUE(a.setDestination({0, 0, 6}));
    EXPECT_NEAR(a.remainingDistance(), 6, 0.1f);
    ASSERT_TRUE(h.runUntil([&] { return a.remainingDistance() <= a.stoppingDistance; }, 5));
}

TEST_F(NavAgents, CrowdGrowsForAgentsAddedLaterAndWalkersGoOn) {
    phystest::load(h, arena(agentAt("Walker", {-12, 0, -12}, R"("speed": 4)")));
    h.runFrames(1);
    NavMeshAgent& walker = agent("Walker");
    ASSERT_TRUE(walker.setDestination({12, 0, -12}));
    h.runFrames(20);
    std::vector<NavMeshAgent*> added;
    for (int i = 0; i < 150; ++i) { // more than the crowd first holds
        GameObject& o = createGameObject("Extra" + std::to_string(i));
        o.transform().setPosition({float(i % 15) * 1.5f - 10, 0, float(i / 15) * 1.5f});
        added.push_back(&o.addComponent<NavMeshAgent>());
    }
    for (NavMeshAgent* a : added)
        EXPECT_TRUE(a->isOnNavMesh());
    EXPECT_TRUE(walker.isOnNavMesh());
    ASSERT_TRUE(h.runUntil([&] { return walker.remainingDistance() <= 0; }, 10));
    EXPECT_NEAR(flatDistance(at("Walker"), {12, 0, -12}), 0, 0.01f);
}

TEST_F(NavAgents, BadNavigationSettingsAreNamedInAWarning) {
    phystest::load(h, arena("", R"({"agentRadius": -1, "cellSize": 0.25})"));
    EXPECT_EQ(warnings("agentRadius"), 1);
    ASSERT_NE(h.engine().subsystem<NavigationSystem>()->navMesh(), nullptr);
    EXPECT_FLOAT_EQ(h.engine().subsystem<NavigationSystem>()->navMesh()->settings().cellSize,
                    0.25f);
}

} // namespace
