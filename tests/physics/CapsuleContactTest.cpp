// The direct capsule contacts against Bullet's own GJK and EPA: the same contact for boxes
// and balls in any pose, a capsule sunk into a box included, and in either order of the pair.
#include "engine/physics/detail/CapsuleContact.hpp"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <btBulletCollisionCommon.h>
#include <gtest/gtest.h>

#include <memory>
#include <random>

using engine::detail::CapsuleContact;
using engine::detail::closestOnSegmentToBox;

namespace {

// The segment runs from a to a + d, with t from 0 to 1 along it, against a box centred on the
// origin with half extents of 1.
TEST(CapsuleContact, ClosestPlaceOnASegmentToABox) {
    const btVector3 half(1, 1, 1);
    struct Case {
        const char* what;
        btVector3 a, d;
        // The distance is squared: from (3, 3, 3) the nearest corner is 2 away on each axis, so
        // 12. Where a whole stretch is equally near, t is its middle: with y = 4t beside a face
        // that ends at y = 1, the stretch is t from 0 to 0.25 and the answer 0.125. A segment of
        // no length gives 0.5.
        float t, distance2;
    } cases[] = {
        {"past a face, pointing away", {0, 2, 0}, {0, 3, 0}, 0, 1},
        {"past a face, pointing at it", {0, 5, 0}, {0, -3, 0}, 1, 1},
        {"along a face: the middle of the stretch beside it", {2, -4, 0}, {0, 8, 0}, 0.5f, 1},
        {"along a face, half of it beside the box", {2, 0, 0}, {0, 4, 0}, 0.125f, 1},
        {"beside an edge", {2, 2, -0.5f}, {0, 0, 1}, 0.5f, 2},
        {"past a corner, askew", {3, 3, 3}, {1, 0, 1}, 0, 12},
        {"through the box", {-3, 0, 0}, {6, 0, 0}, 0.5f, 0},
        {"a point", {0, 0, 3}, {0, 0, 0}, 0.5f, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto got = closestOnSegmentToBox(c.a, c.d, half);
        EXPECT_NEAR(got.distance2, c.distance2, 1e-5f);
        // Inside the box every place is at distance 0, so t is not compared there.
        if (c.distance2 > 0) {
            EXPECT_NEAR(got.t, c.t, 1e-5f);
        }
    }
}

// A random pose, up to `spread` from the origin on each axis. Adding 1.5 keeps w at 0.5 or more,
// so the quaternion is never zero and can be normalized.
btTransform pose(std::mt19937& rng, float spread) {
    std::uniform_real_distribution<float> u(-1, 1);
    btQuaternion q(u(rng), u(rng), u(rng), u(rng) + 1.5f);
    q.normalize();
    return btTransform(q, btVector3(u(rng), u(rng), u(rng)) * spread);
}

// What GJK finds for the pair: on `b`, normal from `b` towards `a`, signed distance.
btPointCollector gjk(const btConvexShape& a, const btTransform& pa, const btConvexShape& b,
                     const btTransform& pb) {
    // The simplex solver carries state through a query, so each call gets a fresh one. EPA takes
    // over where the shapes overlap too deeply for GJK to measure the distance.
    btVoronoiSimplexSolver simplex;
    btGjkEpaPenetrationDepthSolver epa;
    btGjkPairDetector detector(&a, &b, &simplex, &epa);
    // The input's default maximum distance is left as it is, so pairs lying far apart get a
    // distance too, which the check for Apart relies on.
    btGjkPairDetector::ClosestPointInput in;
    in.m_transformA = pa;
    in.m_transformB = pb;
    btPointCollector out;
    detector.getClosestPoints(in, out, nullptr);
    return out;
}

// Despite its name, `depth` is a signed distance like GJK's, negative when the shapes overlap. A
// dot product above 0.999 allows the normals to differ by about 2.5 degrees.
void expectSameAsGjk(const CapsuleContact& c, const btPointCollector& g) {
    ASSERT_TRUE(g.m_hasResult);
    EXPECT_NEAR(c.depth, g.m_distance, 2e-3f);
    EXPECT_GT(c.normalOnOther.dot(g.m_normalOnBInWorld), 0.999f);
}

TEST(CapsuleContact, AgreesWithGjkForBoxesAndBallsInAnyPose) {
    // The fixed seed makes every run draw the same numbers, so the index in a failure's trace
    // leads back to its pose.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> size(0.2f, 2.0f);
    int touching = 0, overlapping = 0;
    for (int i = 0; i < 400; ++i) {
        SCOPED_TRACE(i);
        // The second argument is the length between the centres of the capsule's round ends, not
        // its full height.
        btCapsuleShape capsule(size(rng) * 0.5f, size(rng));
        btBoxShape box(btVector3(size(rng), size(rng), size(rng)));
        btSphereShape ball(size(rng));
        const btTransform pc = pose(rng, 1.5f), pb = pose(rng, 1.5f);
        // Pairs with a gap of up to this much still count as Touching, with a positive depth; only
        // beyond it are they Apart.
        const float reach = 0.5f;

        const CapsuleContact withBox =
            engine::detail::capsuleBoxContact(capsule, pc, box, pb, reach);
        const btPointCollector gBox = gjk(capsule, pc, box, pb);
        if (withBox.kind == CapsuleContact::Kind::Touching) {
            ++touching;
            expectSameAsGjk(withBox, gBox);
            // The cores are the capsule's inner segment and the box without its margin. The
            // surfaces are nearer than the cores by radius plus margin, so with a radius of 0.3
            // and a margin of 0.04 the cores meet at a depth of -0.34. Above that the nearest
            // points can be compared directly.
            const bool coresApart = withBox.depth > -capsule.getRadius() - box.getMargin();
            if (coresApart) {
                EXPECT_NEAR((withBox.pointOnOther - gBox.m_pointInWorld).length(), 0, 0.05f);
            } else {
                ++overlapping; // where it lies deepest can be anywhere along a stretch
                // In the box's own frame, `off` is how far the point lies outside the core on each
                // axis, with 0 where it is within. For a core half extent of 0.96 and a margin of
                // 0.04, a point at x = 1 in the middle of that face gives (0.04, 0, 0), whose
                // length is the margin.
                const btVector3 local = pb.invXform(withBox.pointOnOther);
                const btVector3 core = box.getHalfExtentsWithoutMargin();
                btVector3 off = local.absolute() - core;
                off.setMax(btVector3(0, 0, 0));
                EXPECT_NEAR(off.length(), box.getMargin(), 1e-3f); // on the box's surface
            }
        } else if (withBox.kind == CapsuleContact::Kind::Apart) {
            EXPECT_GT(gBox.m_distance, reach - 2e-3f);
        } else {
            ADD_FAILURE() << "a capsule and a box always meet directly";
        }

        const CapsuleContact withBall =
            engine::detail::capsuleSphereContact(capsule, pc, ball, pb, reach);
        // For a ball only Touching is compared; other kinds pass without a check.
        if (withBall.kind == CapsuleContact::Kind::Touching)
            expectSameAsGjk(withBall, gjk(capsule, pc, ball, pb));
    }
    EXPECT_GT(touching, 100); // the poses reach every case
    EXPECT_GT(overlapping, 5);
}

// Two objects in a collision world of their own, one added before the other.
struct Pair {
    // Members are built in this order and destroyed in reverse: the dispatcher needs the
    // configuration, and the world needs all of dispatcher, broadphase and configuration.
    btDefaultCollisionConfiguration config;
    engine::detail::CapsuleContactFuncs funcs; // outlives the dispatcher
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};
    btCollisionObject first, second;

    Pair(bool direct, btCollisionShape& a, const btTransform& pa, btCollisionShape& b,
         const btTransform& pb) {
        // Has to happen before the detection below, where the dispatcher picks the algorithm for
        // the pair. Without it, Bullet's general algorithm handles the pair.
        if (direct)
            funcs.registerWith(dispatcher, config);
        first.setCollisionShape(&a);
        first.setWorldTransform(pa);
        second.setCollisionShape(&b);
        second.setWorldTransform(pb);
        world.addCollisionObject(&first);
        world.addCollisionObject(&second);
        world.performDiscreteCollisionDetection();
    }
    // The objects are declared after the world and so are destroyed before it; taking them out
    // first keeps the world from reaching for them in its own destructor.
    ~Pair() {
        world.removeCollisionObject(&second);
        world.removeCollisionObject(&first);
    }
    // Null unless the pair produced exactly one manifold. The dispatcher owns it, so it is valid
    // only while this Pair lives.
    [[nodiscard]] const btPersistentManifold* manifold() const {
        return dispatcher.getNumManifolds() == 1 ? dispatcher.getManifoldByIndexInternal(0)
                                                 : nullptr;
    }
};

TEST(CapsuleContact, TheWorldsManifoldIsTheSameInEitherOrder) {
    btCapsuleShape capsule(0.5f, 1);
    btBoxShape box(btVector3(2, 0.5f, 2));
    btSphereShape ball(0.4f);
    const btTransform tilted(btQuaternion(btVector3(1, 0, 1).normalized(), 0.4f),
                             btVector3(0.3f, 1.4f, -0.2f));
    // The ball overlaps by 0.05: its centre is 0.85 from the capsule's segment and the radii add
    // up to 0.9. In the last case the segment's lower end is at y = 0.1, well below the box's top
    // at 0.5, so the cores themselves overlap.
    struct Case {
        const char* what;
        btCollisionShape* other;
        btTransform capsulePose;
    } cases[] = {
        {"box, resting a little sunk", &box, tilted},
        {"ball beside it", &ball,
         btTransform(btQuaternion::getIdentity(), btVector3(0.85f, 0.3f, 0))},
        {"box, the core sunk into it", &box,
         btTransform(btQuaternion::getIdentity(), btVector3(0, 0.6f, 0))},
    };
    for (const Case& c : cases)
        for (bool capsuleFirst : {true, false}) {
            SCOPED_TRACE(std::string(c.what) +
                         (capsuleFirst ? ", capsule first" : ", capsule second"));
            const btTransform otherPose = btTransform::getIdentity();
            // Builds the same scene with the direct contacts or with Bullet's own. Both pairs
            // borrow the shapes, which are declared outside the loops and outlive them.
            auto make = [&](bool direct) {
                return capsuleFirst ? std::make_unique<Pair>(direct, capsule, c.capsulePose,
                                                             *c.other, otherPose)
                                    : std::make_unique<Pair>(direct, *c.other, otherPose, capsule,
                                                             c.capsulePose);
            };
            const auto direct = make(true), general = make(false);
            const btPersistentManifold* m = direct->manifold();
            const btPersistentManifold* g = general->manifold();
            ASSERT_TRUE(m && g);
            ASSERT_EQ(m->getNumContacts(), 1);
            ASSERT_EQ(g->getNumContacts(), 1);
            // Distances, normals and points are stored relative to bodies 0 and 1, so a swapped
            // pair would turn the normal round and exchange the points on A and B compared below.
            EXPECT_EQ(m->getBody0(), &direct->first); // the pair's order, as GJK keeps it
            const btManifoldPoint &p = m->getContactPoint(0), &q = g->getContactPoint(0);
            EXPECT_NEAR(p.getDistance(), q.getDistance(), 2e-3f);
            EXPECT_GT(p.m_normalWorldOnB.dot(q.m_normalWorldOnB), 0.999f);
            EXPECT_LT((p.getPositionWorldOnA() - q.getPositionWorldOnA()).length(), 0.02f);
            EXPECT_LT((p.getPositionWorldOnB() - q.getPositionWorldOnB()).length(), 0.02f);
        }
}

} // namespace
