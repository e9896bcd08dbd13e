// Forces, torques, gravity and constraints against the velocity change they must cause.
#include "PhysicsTestSupport.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/physics/PhysicsFields.hpp"
#include "engine/physics/Rigidbody.hpp"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// Loads small JSON scenes into a test harness, pushes or spins their bodies, advances a set number
// of fixed steps and compares velocity, position or rotation with values worked out by hand. Two
// parameterized suites run one body through a table of cases, one for force modes and one for
// constraints. The single tests cover adding forces up, gravity, bodies that ignore forces, spin,
// flag handling and bodies at rest. Expected values are computed from this step length, so it must
// equal the fixed step the harness runs with.
constexpr float step = 0.02f;

// A 2 kg ball floating in the air, gravity off.
const char* floatingBall = R"({"objects": [
  {"name": "Ball", "position": [0, 10, 0], "components": [
      {"type": "Rigidbody", "mass": 2, "useGravity": false, "angularDrag": 0},
      {"type": "SphereCollider"}]}]})";

// Two expected velocities tell the modes apart: Force and Acceleration leave the velocity alone
// until the next step, while Impulse and VelocityChange alter it during the call and the step then
// adds nothing.
struct ForceCase {
    const char* name;
    ForceMode mode;
    glm::vec3 force;
    glm::vec3 atOnce;    // velocity straight after the call
    glm::vec3 afterStep; // velocity after the next fixed step
};

// Each case gets its own fixture object and so a fresh harness; no velocity carries over from one
// row to the next.
class PhysicsForceModes : public ::testing::TestWithParam<ForceCase> {
protected:
    engine::testing::Harness h{phystest::options()};
};

TEST_P(PhysicsForceModes, VelocityChangesAsTheModeSays) {
    const ForceCase& c = GetParam();
    phystest::load(h, floatingBall);
    h.runFrames(1);
    auto& rb = *h.component<Rigidbody>("Ball");
    rb.addForce(c.force, c.mode);
    // Read before any step runs, so a mode that wrongly waited for the step, or wrongly acted at
    // once, fails here.
    EXPECT_NEAR(glm::length(rb.velocity - c.atOnce), 0, 1e-5f) << c.name;
    phystest::runFixedSteps(h, 1);
    EXPECT_NEAR(glm::length(rb.velocity - c.afterStep), 0, 1e-5f) << c.name;
    // A force acts over one step only.
    phystest::runFixedSteps(h, 1);
    // With gravity off and nothing to touch, the velocity must hold. In the Force row a force that
    // was not cleared would add another 0.1 and give 0.2.
    EXPECT_NEAR(glm::length(rb.velocity - c.afterStep), 0, 1e-5f) << c.name;
}

// Force and Impulse divide by the mass of 2, the other two modes ignore it: Acceleration gives 10
// × 0.02 = 0.2, Impulse gives (10, 4) ÷ 2 = (5, 2). PushBack comes to (80, 40, -80). The names
// become test name suffixes, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Table, PhysicsForceModes,
    ::testing::Values(
        // f × step ÷ mass: 10 × 0.02 ÷ 2
        ForceCase{"Force", ForceMode::Force, {10, 0, 0}, {0, 0, 0}, {10 * step / 2, 0, 0}},
        ForceCase{
            "Acceleration", ForceMode::Acceleration, {0, 0, 10}, {0, 0, 0}, {0, 0, 10 * step}},
        ForceCase{"Impulse", ForceMode::Impulse, {10, 4, 0}, {5, 2, 0}, {5, 2, 0}},
        ForceCase{"VelocityChange", ForceMode::VelocityChange, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}},
        // The push-back of the match: 80 × (100, 50, −100) on a 2 kg body.
        ForceCase{"PushBack",
                  ForceMode::Force,
                  {8000, 4000, -8000},
                  {0, 0, 0},
                  glm::vec3(8000, 4000, -8000) * step / 2.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PhysicsForces, ForceIsTheDefaultModeAndForcesAddUp) {
    engine::testing::Harness h{phystest::options()};
    phystest::load(h, floatingBall);
    h.runFrames(1);
    auto& rb = *h.component<Rigidbody>("Ball");
    rb.addForce({10, 0, 0});
    rb.addForce({10, 0, 0});
    phystest::runFixedSteps(h, 1);
    // Both calls count within the same step: 20 × 0.02 ÷ 2 = 0.2. If the second replaced the
    // first, this would be 0.1.
    EXPECT_NEAR(rb.velocity.x, 20 * step / 2, 1e-5f);
}

TEST(PhysicsForces, GravityAndItsSwitch) {
    engine::testing::Harness h{phystest::options()};
    phystest::load(h, R"({"objects": [
      {"name": "Falls", "position": [0, 10, 0],
       "components": [{"type": "Rigidbody"}, {"type": "SphereCollider"}]},
      {"name": "Floats", "position": [5, 10, 0],
       "components": [{"type": "Rigidbody", "useGravity": false}, {"type": "SphereCollider"}]}]})");
    phystest::runFixedSteps(h, 10);
    // Ten steps of 0.02 s give -9.81 × 0.2 = -1.962. Mass plays no part, so the scene leaves it
    // out.
    EXPECT_NEAR(h.component<Rigidbody>("Falls")->velocity.y, -9.81f * step * 10, 1e-4f);
    // Compared exactly, without a tolerance: nothing acts on this body, so not even rounding may
    // shift it.
    EXPECT_EQ(h.component<Rigidbody>("Floats")->velocity, glm::vec3(0));
    EXPECT_EQ(h.find("Floats")->transform().position(), glm::vec3(5, 10, 0));
}

TEST(PhysicsForces, KinematicAndDrivenBodiesIgnoreForces) {
    engine::testing::Harness h{phystest::options()};
    phystest::load(h, R"({"objects": [
      {"name": "K", "components": [{"type": "Rigidbody", "isKinematic": true},
          {"type": "SphereCollider"}]},
      {"name": "D", "position": [5, 0, 0], "components": [{"type": "Rigidbody"},
          {"type": "SphereCollider"}]}]})");
    auto& k = *h.component<Rigidbody>("K");
    auto& d = *h.component<Rigidbody>("D");
    // Must come before the pushes below, since until then this body is an ordinary dynamic one and
    // would take them.
    d.setDriven(true);
    for (Rigidbody* rb : {&k, &d}) {
        rb->addForce({100, 0, 0});
        rb->addForce({100, 0, 0}, ForceMode::Impulse);
        rb->addTorque({0, 100, 0}, ForceMode::VelocityChange);
    }
    phystest::runFixedSteps(h, 5);
    // Neither body may move at all, which also shows that gravity, left on in the scene, does not
    // reach them.
    EXPECT_EQ(h.find("K")->transform().position(), glm::vec3(0));
    EXPECT_EQ(h.find("D")->transform().position(), glm::vec3(5, 0, 0));
    // The drive ends: the body is dynamic again and falls under gravity.
    d.setDriven(false);
    phystest::runFixedSteps(h, 5);
    // A free fall of 0.1 s covers roughly 0.05 units, well past this limit.
    EXPECT_LT(h.find("D")->transform().position().y, -0.01f);
    d.addForce({0, 0, 1}, ForceMode::VelocityChange);
    // Exactly 1, because gravity acts along y and the earlier pushes were along x, so z was still
    // zero.
    EXPECT_EQ(d.velocity.z, 1.0f);
}

TEST(PhysicsForces, TorqueTurnsTheBody) {
    engine::testing::Harness h{phystest::options()};
    phystest::load(h, floatingBall);
    h.runFrames(1);
    auto& rb = *h.component<Rigidbody>("Ball");
    rb.addTorque({0, 2, 0}, ForceMode::VelocityChange);
    EXPECT_EQ(rb.angularVelocity, glm::vec3(0, 2, 0));
    phystest::runFixedSteps(h, 50); // one second at 2 radians a second
    glm::quat q = h.find("Ball")->transform().rotation();
    // Relies on the scene's angularDrag of 0; drag would leave the turn short of 2 radians.
    EXPECT_NEAR(glm::angle(q), 2.0f, 0.02f);
    EXPECT_NEAR(std::abs(glm::axis(q).y), 1.0f, 1e-3f);
}

struct ConstraintCase {
    const char* name;
    // Pasted into the scene as it stands, so a name must bring its own JSON quotes; a list or a
    // bare number works too.
    const char* constraints; // JSON
    glm::vec3 push;          // velocity change in world units/s
    glm::vec3 spin;          // angular velocity change in radians/s
    // Zero means the axis must stay within 1e-4, anything else that it must move by more than 0.1.
    // Gravity stays on, so y counts as moving even where the push has no y part.
    glm::vec3 moves;         // 1 on the axes that may move
    bool turns;
};

class PhysicsConstraints : public ::testing::TestWithParam<ConstraintCase> {};

TEST_P(PhysicsConstraints, FrozenAxesDoNotMove) {
    const ConstraintCase& c = GetParam();
    engine::testing::Harness h{phystest::options()};
    phystest::load(h, std::string(R"({"objects": [{"name": "Body", "position": [0, 10, 0],
        "components": [{"type": "Rigidbody", "constraints": )") +
                          c.constraints + R"(}, {"type": "BoxCollider"}]}]})");
    h.runFrames(1);
    auto& rb = *h.component<Rigidbody>("Body");
    rb.addForce(c.push, ForceMode::VelocityChange);
    rb.addTorque(c.spin, ForceMode::VelocityChange);
    // Half a second is enough to tell free from frozen: a push of 2 covers about 1 unit and
    // gravity about 1.2, both far above 0.1.
    phystest::runFixedSteps(h, 25);
    Transform& t = h.find("Body")->transform();
    glm::vec3 moved = t.position() - glm::vec3(0, 10, 0);
    for (int axis = 0; axis < 3; ++axis) {
        if (c.moves[axis] == 0)
            EXPECT_NEAR(moved[axis], 0, 1e-4f) << c.name << " axis " << axis;
        else
            EXPECT_GT(std::abs(moved[axis]), 0.1f) << c.name << " axis " << axis;
    }
    // Checks both directions: a body that may turn has to pass 0.1 radians, and one that may not
    // has to stay below it.
    EXPECT_EQ(glm::angle(t.rotation()) > 0.1f, c.turns) << c.name;
}

// The two rows that freeze only positions apply no spin, so they expect no turn although rotation
// is free. FreezeRotation expects no z movement simply because its push has none.
INSTANTIATE_TEST_SUITE_P(
    Table, PhysicsConstraints,
    ::testing::Values(
        ConstraintCase{"None", R"("None")", {2, 0, 2}, {0, 3, 0}, {1, 1, 1}, true},
        ConstraintCase{
            "FreezePositionY", R"("FreezePositionY")", {2, 0, 2}, {0, 0, 0}, {1, 0, 1}, false},
        ConstraintCase{"FreezePositionXZ",
                       R"(["FreezePositionX", "FreezePositionZ"])",
                       {2, 0, 2},
                       {0, 0, 0},
                       {0, 1, 0},
                       false},
        ConstraintCase{
            "FreezeRotation", R"("FreezeRotation")", {2, 0, 0}, {3, 3, 3}, {1, 1, 0}, false},
        ConstraintCase{"FreezeAllByNumber", "126", {2, 2, 2}, {3, 3, 3}, {0, 0, 0}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PhysicsConstraintFlags, FreezeRotationPropertyKeepsOtherFlags) {
    // Made without a harness or scene, since these checks only concern the flags held in the
    // field.
    Rigidbody rb;
    rb.constraints = RigidbodyConstraints::FreezePositionY;
    rb.setFreezeRotation(true);
    EXPECT_TRUE(rb.freezeRotation());
    EXPECT_TRUE(hasAll(rb.constraints, RigidbodyConstraints::FreezePositionY));
    rb.setFreezeRotation(false);
    // Clearing the rotation flags must leave the position flag as it was before they were set.
    EXPECT_EQ(rb.constraints, RigidbodyConstraints::FreezePositionY);
    // Released, as the bump does, then frozen again, as the recovery does.
    rb.constraints = RigidbodyConstraints::None;
    EXPECT_FALSE(rb.freezeRotation());
    // The combined rotation flag is written out as its three single-axis names.
    EXPECT_EQ(FieldCodec<RigidbodyConstraints>::write(RigidbodyConstraints::FreezePositionY |
                                                      RigidbodyConstraints::FreezeRotation),
              Json::parse(R"(["FreezePositionY", "FreezeRotationX", "FreezeRotationY",
                              "FreezeRotationZ"])"));
}

TEST(PhysicsConstraintFlags, UnknownConstraintNameIsALoadError) {
    engine::testing::Harness h{phystest::options()};
    // Returns the error as text, so the test can look into it. The message has to name both the
    // bad value and the field it was given for.
    std::string err = h.loadSceneText(R"({"objects": [{"name": "B", "components": [
        {"type": "Rigidbody", "constraints": ["FreezeSideways"]}]}]})");
    EXPECT_NE(err.find("FreezeSideways"), std::string::npos) << err;
    EXPECT_NE(err.find("constraints"), std::string::npos) << err;
}

// Bodies at rest stay at rest: the solver settles a stack and a character standing on the
// ground without sinking, drifting or jittering.
TEST(PhysicsForces, AStackAndAStandingCharacterStayPut) {
    // Everything starts exactly in contact: the ground's top is at -0.5 + 0.5 = 0, the boxes'
    // centres are one unit apart from 0.5 up, and the capsule of height 2 stands with its centre
    // at 1. Any later offset therefore comes from the simulation.
    engine::testing::Harness h{phystest::options()};
    phystest::load(h, R"({"objects": [
      {"name": "Ground", "position": [0, -0.5, 0], "scale": [20, 1, 20],
       "components": [{"type": "BoxCollider"}]},
      {"name": "B0", "position": [0, 0.5, 0], "components": [
          {"type": "Rigidbody"}, {"type": "BoxCollider"}]},
      {"name": "B1", "position": [0, 1.5, 0], "components": [
          {"type": "Rigidbody"}, {"type": "BoxCollider"}]},
      {"name": "B2", "position": [0, 2.5, 0], "components": [
          {"type": "Rigidbody"}, {"type": "BoxCollider"}]},
      {"name": "B3", "position": [0, 3.5, 0], "components": [
          {"type": "Rigidbody"}, {"type": "BoxCollider"}]},
      {"name": "Runner", "position": [4, 1, 0], "components": [
          {"type": "Rigidbody", "mass": 50, "constraints": "FreezeRotation"},
          {"type": "CapsuleCollider", "radius": 0.5, "height": 2}]}]})");
    phystest::runFixedSteps(h, 250); // 5 s
    // The same positions as in the scene above; change both together.
    struct Rest {
        const char* name;
        glm::vec3 at;
    } rests[] = {{"B0", {0, 0.5f, 0}},
                 {"B1", {0, 1.5f, 0}},
                 {"B2", {0, 2.5f, 0}},
                 {"B3", {0, 3.5f, 0}},
                 {"Runner", {4, 1, 0}}};
    for (const Rest& r : rests) {
        SCOPED_TRACE(r.name);
        auto* go = h.find(r.name);
        ASSERT_TRUE(go);
        const glm::vec3 p = go->transform().position();
        EXPECT_NEAR(p.y, r.at.y, 0.02f);
        EXPECT_NEAR(glm::length(glm::vec2(p.x - r.at.x, p.z - r.at.z)), 0, 0.03f);
        // Catches a body that still jitters while staying inside the position tolerances.
        EXPECT_LT(glm::length(h.component<Rigidbody>(r.name)->velocity), 0.01f);
    }
}

} // namespace
