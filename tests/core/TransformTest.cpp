// Transform: world and local poses, parenting, rotations.
#include "engine/core/object/Transform.hpp"
#include "engine/core/base/Math.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/testing/Harness.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <vector>

using namespace engine;

namespace {

// Compares each component on its own, with an absolute tolerance, so a large coordinate gets no
// more room than a small one.
void expectNear(glm::vec3 a, glm::vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

class TransformTest : public ::testing::Test {
protected:
    engine::testing::Harness h;
};

TEST_F(TransformTest, ParentingKeepsWorldPoseOrLocalValues) {
    Transform& parent = createGameObject("P").transform();
    parent.setPosition({10, 0, 0});
    parent.setRotation(eulerToQuat({0, 90, 0}));
    parent.setLocalScale({2, 2, 2});
    Transform& child = createGameObject("C").transform();
    child.setPosition({10, 0, 5});

    child.setParent(&parent, true);
    expectNear(child.position(), {10, 0, 5});
    // The child is (0, 0, 5) away from the parent in the world. Undoing the yaw of 90 turns that
    // to (-5, 0, 0), and undoing the scale of 2 halves it.
    expectNear(child.localPosition(), {-2.5f, 0, 0});
    EXPECT_EQ(child.gameObject().path(), "P/C");

    child.setParent(nullptr, true);
    expectNear(child.position(), {10, 0, 5});
    // With false the local values stay as they were at the root and the world pose changes
    // instead: (10, 0, 5) is doubled to (20, 0, 10), turned to (10, 0, -20) and moved to (20, 0,
    // -20).
    child.setParent(&parent, false);
    expectNear(child.localPosition(), {10, 0, 5});
    expectNear(child.position(), parent.transformPoint({10, 0, 5}));
}

TEST_F(TransformTest, ChildIsCarriedByARotatingParent) {
    Transform& platform = createGameObject("Platform").transform();
    Transform& rider = createGameObject("Rider").transform();
    rider.setPosition({3, 1, 0});
    rider.setParent(&platform);
    // Yaw 90 takes +X to -Z, so the rider at x = 3 swings to z = -3 while its height stays.
    platform.rotate({0, 1, 0}, 90);
    expectNear(rider.position(), {0, 1, -3});
    rider.setParent(nullptr); // keeps its world pose
    // The rider is detached by now, so this second turn must leave it where it is.
    platform.rotate({0, 1, 0}, 90);
    expectNear(rider.position(), {0, 1, -3});
}

TEST_F(TransformTest, EulerAnglesRoundTripYawOutermost) {
    for (glm::vec3 e : {glm::vec3(10, 20, 30), glm::vec3(0, 270, 0), glm::vec3(45, 0, 0),
                        glm::vec3(350, 90, 5)}) {
        glm::vec3 back = quatToEuler(eulerToQuat(e));
        glm::quat a = eulerToQuat(e), b = eulerToQuat(back);
        // Compares rotations, not angles, since different angles can describe one turn, such as
        // 350 and -10. A quaternion and its negative are also the same rotation, hence the
        // absolute value.
        EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-5f) << e.x << "," << e.y << "," << e.z;
    }
    // Yaw 90 turns +Z (forward) to +X.
    Transform& t = createGameObject("T").transform();
    t.setEulerAngles({0, 90, 0});
    expectNear(t.forward(), {1, 0, 0});
}

TEST_F(TransformTest, LookAtRotateAroundAndZeroAxis) {
    Transform& t = createGameObject("T").transform();
    t.setPosition({0, 0, 0});
    t.lookAt({0, 0, -5});
    expectNear(t.forward(), {0, 0, -1});
    t.lookAt({3, 0, 0});
    expectNear(t.forward(), {1, 0, 0});

    t.setPosition({2, 0, 0});
    // Half a turn about the vertical axis through the origin takes x = 2 to x = -2.
    t.rotateAround({0, 0, 0}, {0, 1, 0}, 180);
    expectNear(t.position(), {-2, 0, 0});
    glm::vec3 before = t.position();
    glm::quat rot = t.rotation();
    // An axis of zero length has no direction to turn about, so both calls must leave the pose
    // alone and not fill it with NaN from normalising.
    t.rotateAround({0, 0, 0}, {0, 0, 0}, 45);
    t.rotate({0, 0, 0}, 45);
    expectNear(t.position(), before);
    EXPECT_NEAR(std::abs(glm::dot(rot, t.rotation())), 1.0f, 1e-6f);
}

TEST_F(TransformTest, VersionGrowsWithParentChanges) {
    Transform& p = createGameObject("P").transform();
    Transform& c = createGameObject("C").transform();
    c.setParent(&p);
    // Taken after the parenting, so only the parent's move can raise it; the child's own local
    // values are not touched.
    auto v = c.version();
    p.setLocalPosition({1, 0, 0});
    EXPECT_GT(c.version(), v);
}

// World values are kept between changes: after every kind of change anywhere up the chain,
// a grandchild's world pose is what walking its parents gives, to the bit.
TEST_F(TransformTest, KeptWorldValuesFollowEveryChangeUpTheChain) {
    Transform& a = createGameObject("A").transform();
    Transform& b = createGameObject("B").transform();
    Transform& c = createGameObject("C").transform();
    Transform& other = createGameObject("Other").transform();
    other.setPosition({-4, 2, 1});
    other.setRotation(eulerToQuat({10, 20, 30}));
    b.setParent(&a, false);
    c.setParent(&b, false);
    a.setPosition({1, 2, 3});
    b.setLocalPosition({0, 1, 0});
    b.setLocalScale({2, 1, 1});
    c.setLocalPosition({1, 0, 0});

    // Works out the world matrix, rotation and scale afresh from local values alone, as the
    // reference to compare with. The scale is a plain product by component, with no account of
    // rotation.
    auto walked = [](const Transform& t) {
        glm::mat4 m(1);
        glm::quat q(1, 0, 0, 0);
        glm::vec3 s(1);
        std::vector<const Transform*> chain;
        // Inserting at the front turns the walk from child to root into an order from root to
        // child, which the products below need.
        for (const Transform* p = &t; p; p = p->parent())
            chain.insert(chain.begin(), p);
        for (const Transform* p : chain) {
            // Applied to a point, this scales first, then rotates, then moves. The parent's matrix
            // stands on the left.
            m = m *
                (glm::translate(glm::mat4(1), p->localPosition()) *
                 glm::mat4_cast(p->localRotation()) * glm::scale(glm::mat4(1), p->localScale()));
            q = q * p->localRotation();
            s = s * p->localScale();
        }
        return std::tuple{m, q, s};
    };
    // The changes build on each other, so their order matters. Once b is under other, putting
    // other under a makes a chain of four, a, other, b, c, and the last change cuts it down to b
    // and c.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"grandparent moved",
         [&] {
             a.setLocalPosition({5, 0, 0});
         }},
        {"grandparent turned",
         [&] {
             a.rotate({0, 1, 0}, 45);
         }},
        {"parent scaled",
         [&] {
             b.setLocalScale({1, 3, 1});
         }},
        {"parent moved under another", [&] { b.setParent(&other, false); }},
        {"grandparent put under the child's old chain", [&] { other.setParent(&a, false); }},
        {"the object itself placed in the world",
         [&] {
             c.setPosition({0, 0, 7});
         }},
        {"parent taken to the root keeping its pose", [&] { b.setParent(nullptr, true); }},
    };
    for (const auto& [what, change] : changes) {
        (void)c.position(), (void)c.rotation(), (void)c.lossyScale(); // keep them
        // The reads above have filled the kept values from the old state, so a change that fails
        // to renew them shows up in the comparisons below.
        change();
        auto [m, q, s] = walked(c);
        // Exact equality on floats holds only if the same products are taken in the same order;
        // regrouping them in walked or in Transform can change the last bits.
        EXPECT_EQ(c.localToWorldMatrix(), m) << what;
        // glm stores matrices by column, and the fourth column holds the translation.
        EXPECT_EQ(c.position(), glm::vec3(m[3])) << what;
        EXPECT_EQ(c.rotation(), q) << what;
        EXPECT_EQ(c.lossyScale(), s) << what;
    }
}

} // namespace
