// Objects parented under a moving object are carried with it and keep their world pose
// when let go; bodies moved by their Transform meet others at their current pose.
#include "PhysicsTestSupport.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/physics/Rigidbody2D.hpp"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// A turntable (level geometry, 8 × 0.5 × 8, top at y = 0.25) and a character standing on
// it 2 units from its axis.
const char* turntable = R"({"objects": [
  {"name": "Ground", "position": [0, -2, 0], "scale": [40, 1, 40],
   "components": [{"type": "BoxCollider"}]},
  {"name": "Platform", "scale": [8, 0.5, 8], "components": [{"type": "BoxCollider"},
      {"type": "test.ContactRecorder"}]},
  {"name": "Character", "position": [2, 1.25, 0], "components": [
      {"type": "Rigidbody", "constraints": "FreezeRotation"}, {"type": "CapsuleCollider"},
      {"type": "test.ContactRecorder"}]}]})";

TEST(PhysicsParenting, RotatingPlatformCarriesAParentedCharacterAndLetsGoWhereItStands) {
    engine::testing::Harness h{phystest::options()};
    phystest::load(h, turntable);
    h.runSeconds(0.5); // the character settles on the platform
    Transform& platform = h.find("Platform")->transform();
    Transform& character = h.find("Character")->transform();
    ASSERT_NEAR(character.position().x, 2.0f, 0.01f);
    const float standingY = character.position().y;
    ASSERT_NEAR(standingY, 1.25f, 0.05f);

    character.setParent(&platform, true);
    EXPECT_NEAR(glm::length(character.position() - glm::vec3(2, standingY, 0)), 0, 1e-4f);
    for (int i = 0; i < 60; ++i) { // a quarter turn in one second
        platform.rotate({0, 1, 0}, 90.0f / 60.0f, Space::World);
        h.runFrames(1);
    }
    // +90° about Y takes (2, y, 0) to (0, y, −2).
    glm::vec3 p = character.position();
    EXPECT_NEAR(p.x, 0, 0.05f);
    EXPECT_NEAR(p.z, -2, 0.05f);
    EXPECT_NEAR(p.y, standingY, 0.05f);
    EXPECT_EQ(
        character.gameObject().getComponent<phystest::ContactRecorder>()->count("collisionExit"),
        0);

    character.setParent(nullptr, true);
    EXPECT_NEAR(glm::length(character.position() - p), 0, 1e-4f);
    h.runSeconds(0.5); // the platform stands still now: so does the character
    EXPECT_NEAR(glm::length(character.position() - p), 0, 0.02f);
}

TEST(PhysicsParenting, KinematicMovePositionSweepsAndPushesAtTheNextStep) {
    engine::testing::Harness h{phystest::options()};
    phystest::load(h, R"({"objects": [
      {"name": "Pusher", "position": [0, 0, 0], "components": [
          {"type": "Rigidbody", "isKinematic": true}, {"type": "BoxCollider"}]},
      {"name": "Crate", "position": [1.2, 0, 0], "components": [
          {"type": "Rigidbody", "useGravity": false}, {"type": "BoxCollider"},
          {"type": "test.ContactRecorder"}]}]})");
    h.runFrames(1);
    auto& pusher = *h.component<Rigidbody>("Pusher");
    pusher.movePosition({0.5f, 0, 0});
    EXPECT_EQ(h.find("Pusher")->transform().position(), glm::vec3(0)); // not yet
    phystest::runFixedSteps(h, 1);
    EXPECT_EQ(h.find("Pusher")->transform().position(), glm::vec3(0.5f, 0, 0));
    phystest::runFixedSteps(h, 1);
    EXPECT_GT(h.component<Rigidbody>("Crate")->velocity.x, 0.5f); // shoved, not just nudged
    EXPECT_EQ(h.component<phystest::ContactRecorder>("Crate")->count("collisionEnter", "Pusher"),
              1);
}

TEST(PhysicsParenting, FlatBodyMovesAtTheNextFixedStep) {
    engine::testing::Harness h{phystest::options()};
    phystest::load(h, R"({"objects": [{"name": "Dot", "position": [1, 2, 5],
        "components": [{"type": "Rigidbody2D"}]}]})");
    h.runFrames(1);
    auto& body = *h.component<Rigidbody2D>("Dot");
    EXPECT_EQ(body.position(), glm::vec2(1, 2));
    body.movePosition({3, 4});
    EXPECT_EQ(body.position(), glm::vec2(1, 2));
    phystest::runFixedSteps(h, 1);
    EXPECT_EQ(h.find("Dot")->transform().position(), glm::vec3(3, 4, 5));
    phystest::runFixedSteps(h, 5); // no gravity in the plane by default
    EXPECT_EQ(h.find("Dot")->transform().position(), glm::vec3(3, 4, 5));
}

} // namespace
