// Collider shapes: the primitive a MeshCollider takes from its object's renderer, and the
// triangles every shape gives the navigation baker.
#include "PhysicsTestSupport.hpp"

#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Reflection.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/CapsuleCollider.hpp"
#include "engine/physics/MeshCollider.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/physics/SphereCollider.hpp"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

using namespace engine;

namespace {

// Stands in for the drawing module's renderer: only its "shape" field matters here.
class FakeMeshRenderer : public Behaviour {
public:
    // Set from the scene's "shape" key through the field registered below; "box" stays when the
    // scene gives none.
    std::string shape = "box";
};

TEST(PhysicsShapes, MeshColliderTakesTheRenderersPrimitive) {
    auto options = phystest::options();
    // The support hook is copied before it is replaced so that the new one can call it first.
    // Without that call the journal would not be cleared nor the recorder registered, and calling
    // options.configure itself would recurse.
    auto base = options.configure;
    options.configure = [base](Engine& e) {
        base(e);
        // Only when no real renderer is registered under the name.
        if (!Registry::instance().find("MeshRenderer"))
            Registry::instance()
                .add<FakeMeshRenderer>("MeshRenderer")
                .field("shape", &FakeMeshRenderer::shape);
    };
    engine::testing::Harness h{options};
    phystest::load(h, R"({"objects": [
      {"name": "Ground", "components": [
          {"type": "MeshRenderer", "shape": "plane"}, {"type": "MeshCollider"}]},
      {"name": "Block", "position": [20, 0, 0], "components": [{"type": "MeshCollider"}]}]})");
    h.runFrames(1);
    EXPECT_EQ(h.component<MeshCollider>("Ground")->resolvedShape(), MeshColliderShape::Plane);
    // Block has no renderer to take a shape from, so its collider falls back to a box.
    EXPECT_EQ(h.component<MeshCollider>("Block")->resolvedShape(), MeshColliderShape::Box);
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast({0, 5, 0}, {0, -1, 0}, hit));
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-3f); // a plane's surface is at its object's height
    EXPECT_FALSE(Physics::raycast({-20, -0.4f, 0}, {1, 0, 0}, hit, 15)); // and it is thin
    ASSERT_TRUE(Physics::raycast({4.9f, 5, 4.9f}, {0, -1, 0}, hit));     // 10 × 10
    // The surface ends 5 units from the centre on each side: 4.9 is still on it, even near a
    // corner, and 5.1 is just past the edge.
    EXPECT_FALSE(Physics::raycast({5.1f, 5, 0}, {0, -1, 0}, hit));
    ASSERT_TRUE(Physics::raycast({20, 5, 0}, {0, -1, 0}, hit));
    // Block is a box, so its top is half a unit above its object's height, unlike the plane's
    // surface.
    EXPECT_NEAR(hit.point.y, 0.5f, 1e-3f);
}

// Every triangle faces away from the shape's centre, and the shape's extent is right.
void checkTriangles(const ColliderShape& shape, const glm::mat4& m, glm::vec3 lo, glm::vec3 hi,
                    std::size_t triangles) {
    std::vector<glm::vec3> v;
    std::vector<std::uint32_t> idx;
    appendShapeTriangles(shape, m, v, idx);
    ASSERT_EQ(idx.size() % 3, 0u);
    // A count of 0 means the number of triangles is not checked, as for the sphere, cylinder and
    // capsule below.
    if (triangles) {
        EXPECT_EQ(idx.size() / 3, triangles);
    }
    glm::vec3 centre = glm::vec3(m * glm::vec4(shape.center, 1));
    // The bounds start inside out so that the first point sets both. If no triangle is usable they
    // stay that way and the extent checks fail.
    glm::vec3 mn(1e9f), mx(-1e9f);
    for (std::size_t i = 0; i < idx.size(); i += 3) {
        glm::vec3 a = v[idx[i]], b = v[idx[i + 1]], c = v[idx[i + 2]];
        glm::vec3 n = glm::cross(b - a, c - a);
        // A triangle without area has no direction to check; its corners are left out of the
        // bounds too.
        if (glm::length(n) < 1e-9f)
            continue;
        // For a convex shape around its centre, an outward normal has a non-negative dot product
        // with the line from centre to triangle. A plane's centre lies in its own surface, where
        // that product is zero for either winding, so its normals must point up instead.
        if (shape.kind != ColliderShape::Kind::Plane)
            EXPECT_GE(glm::dot(n, (a + b + c) / 3.0f - centre), -1e-5f);
        else
            EXPECT_GT(n.y, 0);
        for (glm::vec3 p : {a, b, c}) {
            mn = glm::min(mn, p);
            mx = glm::max(mx, p);
        }
    }
    EXPECT_NEAR(glm::length(mn - lo), 0, 1e-3f);
    EXPECT_NEAR(glm::length(mx - hi), 0, 1e-3f);
}

TEST(PhysicsShapes, TrianglesFaceOutwardsAndSpanTheShape) {
    // The scale applies first, then the move: x = ±0.5 becomes ±1 and then 9 and 11.
    glm::mat4 moved = glm::translate(glm::mat4(1), glm::vec3(10, 0, 0)) *
                      glm::scale(glm::mat4(1), glm::vec3(2, 1, 1));
    checkTriangles({.kind = ColliderShape::Kind::Box, .size = {1, 2, 3}}, moved, {9, -1, -1.5f},
                   {11, 1, 1.5f}, 12);
    // The plane is flat at its centre's height, so both y bounds are 1 and the size's y has no
    // effect.
    checkTriangles({.kind = ColliderShape::Kind::Plane, .center = {0, 1, 0}, .size = {4, 1, 4}},
                   glm::mat4(1), {-2, 1, -2}, {2, 1, 2}, 2);
    checkTriangles({.kind = ColliderShape::Kind::Sphere, .radius = 1}, glm::mat4(1), {-1, -1, -1},
                   {1, 1, 1}, 0);
    checkTriangles({.kind = ColliderShape::Kind::Cylinder, .size = {1, 3, 1}, .axis = Axis::Y},
                   glm::mat4(1), {-0.5f, -1.5f, -0.5f}, {0.5f, 1.5f, 0.5f}, 0);
    checkTriangles({.kind = ColliderShape::Kind::Cone, .size = {1, 1, 1}}, glm::mat4(1),
                   {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 32);
    // The height includes the round ends: 3 along Z reaches ±1.5, of which the caps take 0.5 each.
    checkTriangles(
        {.kind = ColliderShape::Kind::Capsule, .radius = 0.5f, .height = 3, .axis = Axis::Z},
        glm::mat4(1), {-0.5f, -0.5f, -1.5f}, {0.5f, 0.5f, 1.5f}, 0);
}

TEST(PhysicsShapes, CapsuleLiesAlongItsDirection) {
    engine::testing::Harness h{phystest::options()};
    // Along X the log ends at x = −2, 8 from the first ray's start, and its side is at y = 0.5,
    // 9.5 from the second's. A capsule standing along Y would swap the two distances.
    phystest::load(h, R"({"objects": [{"name": "Log", "components": [
        {"type": "CapsuleCollider", "radius": 0.5, "height": 4, "direction": "X"}]}]})");
    h.runFrames(1);
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast({-10, 0, 0}, {1, 0, 0}, hit));
    EXPECT_NEAR(hit.distance, 8.0f, 0.01f); // round shapes are hit within Bullet's margin
    ASSERT_TRUE(Physics::raycast({0, 10, 0}, {0, -1, 0}, hit));
    EXPECT_NEAR(hit.distance, 9.5f, 0.01f);
}

} // namespace
