// Inside the physics module (and its tests): exact contacts of a capsule with a box or a
// ball, for Bullet's collision dispatcher.
//
// Bullet meets a capsule and a box (or a ball) through GJK, its general convex test, and
// EPA where they sink into each other. Each of these shapes is a core (a segment, a
// smaller box, a point) grown by a margin, so the closest points of the two cores give the
// same contact directly, at a small part of the cost. A capsule sunk into a box past its
// radius (its core inside the box) is parted along the least of the axes that can part a
// segment and a box. A ball whose centre lies on a capsule's core goes to the general test.
#pragma once

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>
#include <LinearMath/btTransform.h>

class btBoxShape;
class btCapsuleShape;
class btCollisionConfiguration;
class btCollisionDispatcher;
class btPersistentManifold;
class btSphereShape;

namespace engine::detail {

// Where on the segment a + t·d (t in [0, 1]) comes closest to the box [-half, half], and
// the squared distance there. Where a stretch of the segment is all equally close (it
// runs along a face), the middle of that stretch.
struct SegmentBoxClosest {
    float t = 0;
    float distance2 = 0;
};
[[nodiscard]] SegmentBoxClosest closestOnSegmentToBox(const btVector3& a, const btVector3& d,
                                                      const btVector3& half);

// One contact as Bullet's manifold takes it: on the other shape, its normal pointing from
// the other shape towards the capsule, `depth` < 0 when they overlap. CoresOverlap: no
// sound normal here; the general test decides.
struct CapsuleContact {
    enum class Kind { Apart, Touching, CoresOverlap };
    Kind kind = Kind::Apart;
    btVector3 pointOnOther{0, 0, 0};
    btVector3 normalOnOther{0, 1, 0};
    float depth = 0;
};

// Contacts within `reach` of touching (Bullet's contact breaking threshold) are Touching.
[[nodiscard]] CapsuleContact capsuleBoxContact(const btCapsuleShape& capsule,
                                               const btTransform& capsulePose,
                                               const btBoxShape& box, const btTransform& boxPose,
                                               float reach);
[[nodiscard]] CapsuleContact capsuleSphereContact(const btCapsuleShape& capsule,
                                                  const btTransform& capsulePose,
                                                  const btSphereShape& sphere,
                                                  const btTransform& spherePose, float reach);

// The dispatcher's algorithm for a capsule and a box or a ball. It keeps Bullet's
// persistent manifold as the general test would; for CoresOverlap it hands the pair to the
// test registered before it.
class CapsuleContactAlgorithm final : public btActivatingCollisionAlgorithm {
public:
    struct CreateFunc final : btCollisionAlgorithmCreateFunc {
        // The dispatcher's test for the pair before this one took its place.
        btCollisionAlgorithmCreateFunc* general = nullptr;
        btCollisionAlgorithm*
        CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                 const btCollisionObjectWrapper* body0,
                                 const btCollisionObjectWrapper* body1) override;
    };

    CapsuleContactAlgorithm(const btCollisionAlgorithmConstructionInfo& ci,
                            const btCollisionObjectWrapper* body0,
                            const btCollisionObjectWrapper* body1, bool swapped,
                            btCollisionAlgorithmCreateFunc* general);
    ~CapsuleContactAlgorithm() override;
    CapsuleContactAlgorithm(const CapsuleContactAlgorithm&) = delete;
    CapsuleContactAlgorithm& operator=(const CapsuleContactAlgorithm&) = delete;

    void processCollision(const btCollisionObjectWrapper* body0,
                          const btCollisionObjectWrapper* body1, const btDispatcherInfo& info,
                          btManifoldResult* result) override;
    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1; // no continuous collision
    }
    void getAllContactManifolds(btManifoldArray& manifolds) override;

private:
    btPersistentManifold* manifold_ = nullptr;
    bool ownManifold_ = false;
    bool swapped_ = false; // body1 is the capsule
    btCollisionAlgorithmCreateFunc* generalFunc_ = nullptr;
    btCollisionAlgorithm* general_ = nullptr; // made the first time the cores overlap
};

// The four orders of capsule with box and with ball, put in a dispatcher in place of the
// tests `config` gives it. Must outlive the dispatcher.
struct CapsuleContactFuncs {
    CapsuleContactAlgorithm::CreateFunc capsuleBox, boxCapsule, capsuleSphere, sphereCapsule;
    void registerWith(btCollisionDispatcher& dispatcher, btCollisionConfiguration& config);
};

} // namespace engine::detail
