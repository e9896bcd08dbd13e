// Ray casts: the nearest collider, unlimited reach by default, triggers included, at
// every collider's current pose.
#include "PhysicsTestSupport.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/physics/Rigidbody.hpp"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// gtest builds a new fixture object for each test, so the tests below do not share a harness or a
// scene.
class PhysicsRaycast : public ::testing::Test {
protected:
    engine::testing::Harness h{phystest::options()};
};

TEST_F(PhysicsRaycast, ReportsTheNearestColliderWithPointNormalAndDistance) {
    // Far is listed before Near, so taking the first match in scene order would fail. Aside has
    // the smallest z but sits at x = 3, off the ray.
    phystest::load(h, R"({"objects": [
      {"name": "Far", "position": [0, 0, 10], "components": [{"type": "BoxCollider"}]},
      {"name": "Near", "position": [0, 0, 5], "components": [{"type": "BoxCollider"}]},
      {"name": "Aside", "position": [3, 0, 2], "components": [{"type": "BoxCollider"}]}]})");
    h.runFrames(1);
    RaycastHit hit;
    // The direction has length 2, yet the distance is expected in world units: the box at z = 5
    // has its near face at 5 − 0.5 = 4.5, not at half that.
    ASSERT_TRUE(Physics::raycast(Ray{{0, 0, 0}, {0, 0, 2}}, hit));
    EXPECT_EQ(hit.gameObject.get(), h.find("Near"));
    EXPECT_EQ(hit.collider.get(), h.find("Near")->getComponent<Collider>());
    EXPECT_EQ(hit.transform(), &h.find("Near")->transform());
    // Near has a collider but no Rigidbody, so the hit names no body.
    EXPECT_FALSE(hit.rigidbody);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    EXPECT_NEAR(glm::length(hit.point - glm::vec3(0, 0, 4.5f)), 0, 1e-3f);
    EXPECT_NEAR(glm::length(hit.normal - glm::vec3(0, 0, -1)), 0, 1e-3f);
    // Nothing in that direction.
    EXPECT_FALSE(Physics::raycast({0, 0, 0}, {0, 1, 0}, hit));
}

TEST_F(PhysicsRaycast, ReachIsUnlimitedUnlessLimited) {
    phystest::load(h, R"({"objects": [
      {"name": "Distant", "position": [0, 0, 5000], "components": [{"type": "BoxCollider"}]}]})");
    h.runFrames(1);
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 4999.5f, 0.05f);
    // The near face is at 5000 − 0.5 = 4999.5, so a reach of 4999 stops half a unit short and one
    // of 5000 gets there.
    EXPECT_FALSE(Physics::raycast({0, 0, 0}, {0, 0, 1}, hit, 4999.0f));
    EXPECT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, hit, 5000.0f));
}

TEST_F(PhysicsRaycast, HitsTriggersBodiesAndChildCollidersOfABody) {
    // Cart itself has no collider. Its children's positions are relative to it, which puts Front
    // at (5, 0, 1) and Back at (5, 0, −1).
    phystest::load(h, R"({"objects": [
      {"name": "Zone", "position": [0, 0, 3],
       "components": [{"type": "BoxCollider", "isTrigger": true}]},
      {"name": "Cart", "position": [5, 0, 0], "components": [
          {"type": "Rigidbody", "useGravity": false}],
       "children": [
          {"name": "Front", "position": [0, 0, 1], "components": [{"type": "BoxCollider"}]},
          {"name": "Back", "position": [0, 0, -1], "components": [{"type": "BoxCollider"}]}]}]})");
    h.runFrames(1);
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.gameObject.get(), h.find("Zone"));
    // Down onto each part of the cart: the part is the collider, the cart the body.
    for (const char* part : {"Front", "Back"}) {
        // Front covers z from 0.5 to 1.5 and Back from −1.5 to −0.5, so a ray down at z = 1 or −1
        // can meet just one of them. The top face at y = 0.5 is 9.5 below the start at y = 10.
        float z = std::string(part) == "Front" ? 1.0f : -1.0f;
        ASSERT_TRUE(Physics::raycast({5, 10, z}, {0, -1, 0}, hit)) << part;
        EXPECT_EQ(hit.gameObject->name(), part);
        EXPECT_EQ(hit.rigidbody.get(), h.component<Rigidbody>("Cart"));
        EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);
    }
}

TEST_F(PhysicsRaycast, SeesEveryColliderWhereItIsNow) {
    // All four objects stand on the ray, so the nearest one that counts is the answer. Hidden (z =
    // 2) and Off (z = 3) are closer than Obstacle but start inactive and disabled, so they must be
    // passed over.
    phystest::load(h, R"({"objects": [
      {"name": "Obstacle", "position": [0, 0, 5], "components": [{"type": "BoxCollider"}]},
      {"name": "Ball", "position": [0, 0, 20], "components": [
          {"type": "Rigidbody", "useGravity": false}, {"type": "SphereCollider"}]},
      {"name": "Hidden", "position": [0, 0, 2], "active": false,
       "components": [{"type": "BoxCollider"}]},
      {"name": "Off", "position": [0, 0, 3], "components": [
          {"type": "BoxCollider", "enabled": false}]}]})");
    h.runFrames(2);
    RaycastHit hit;
    // A miss has to end the test here, because the next line reads through hit.gameObject.
    ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.gameObject->name(), "Obstacle");
    // Moved in this frame, before any fixed step: the ray sees the new pose.
    h.find("Obstacle")->transform().setPosition({0, 30, 5});
    // No frame runs between the move and this cast, nor before the casts that follow until the
    // destroy. Running one here would hide a cast that only sees poses from the last step.
    ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.gameObject->name(), "Ball");
    // The same holds for an object with a Rigidbody: its Transform is set directly, and the ray
    // must meet the sphere at 8 − 0.5 = 7.5 rather than near 20.
    h.find("Ball")->transform().setPosition({0, 0, 8});
    ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 7.5f, 0.01f);
    // Shown and enabled, the other two count.
    h.find("Off")->getComponent<BoxCollider>()->setEnabled(true);
    ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.gameObject->name(), "Off");
    h.find("Hidden")->setActive(true);
    ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.gameObject->name(), "Hidden");
    // A destroyed object leaves with the end of its frame.
    destroy(*h.find("Hidden"));
    h.runFrames(1);
    ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, hit));
    // With Hidden gone, Off's face at 2.5 is the nearest again.
    EXPECT_EQ(hit.gameObject->name(), "Off");
}

TEST_F(PhysicsRaycast, ScaleScalesTheCollider) {
    // The collider's centre and size are in local units, so the object's scale multiplies both the
    // offset and the half extent.
    phystest::load(h, R"({"objects": [
      {"name": "Big", "position": [0, 0, 10], "scale": [4, 4, 4],
       "components": [{"type": "BoxCollider", "center": [0, 0, -0.25]}]}]})");
    h.runFrames(1);
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 7.0f, 1e-3f); // 10 − 4 × 0.25 − 4 × 0.5
    h.find("Big")->transform().setLocalScale({2, 2, 2});
    ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, hit));
    // At scale 2 the box's centre is at 10 − 2 × 0.25 = 9.5 and its half extent is 1, which gives
    // 8.5. No frame runs after the rescale, so the cast itself must pick up the new scale.
    EXPECT_NEAR(hit.distance, 8.5f, 1e-3f);
}

} // namespace
