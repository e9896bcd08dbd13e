#include "engine/physics/detail/CapsuleContact.hpp"

#include <BulletCollision/BroadphaseCollision/btDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionConfiguration.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <tuple>

namespace engine::detail {

namespace {

// Cores closer than this (world units) are taken as overlapping: the direction between
// them is no longer a sound contact normal.
constexpr float coresTouch = 1e-4f;

float outside(float p, float half) {
    return p > half ? p - half : p < -half ? p + half : 0.0f;
}

float distance2At(const btVector3& a, const btVector3& d, const btVector3& half, float t) {
    float sum = 0;
    for (int i = 0; i < 3; ++i) {
        const float o = outside(a[i] + d[i] * t, half[i]);
        sum += o * o;
    }
    return sum;
}

btVector3 clampToBox(const btVector3& p, const btVector3& half) {
    return {std::clamp(p.x(), -half.x(), half.x()), std::clamp(p.y(), -half.y(), half.y()),
            std::clamp(p.z(), -half.z(), half.z())};
}

// The capsule's core segment, from one end to the other, in world space.
void coreOf(const btCapsuleShape& capsule, const btTransform& pose, btVector3& from,
            btVector3& to) {
    btVector3 tip(0, 0, 0);
    tip[capsule.getUpAxis()] = capsule.getHalfHeight();
    from = pose(-tip);
    to = pose(tip);
}

// A contact at `onBox` on the box's core, in the box's frame: taken out along `normal` to
// the box's rounded surface and into world space.
CapsuleContact boxContact(const btTransform& boxPose, const btVector3& onBox,
                          const btVector3& normal, float boxMargin, float depth) {
    CapsuleContact out;
    out.kind = CapsuleContact::Kind::Touching;
    out.normalOnOther = boxPose.getBasis() * normal;
    out.pointOnOther = boxPose(onBox + normal * boxMargin);
    out.depth = depth;
    return out;
}

// The segment a + t·d reaches into the box [-half, half] (both in the box's frame). The
// least push that parts the shapes is along one of the box's face normals or one of the
// segment's direction crossed with an edge: the axes that can part a segment and a box.
CapsuleContact sunkIntoBox(const btVector3& a, const btVector3& d, const btVector3& half,
                           float grown, float boxMargin, const btTransform& boxPose) {
    btVector3 axes[6] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    int count = 3;
    const float length2 = d.length2();
    for (int i = 0; i < 3; ++i) {
        const btVector3 c = d.cross(axes[i]);
        if (c.length2() > 1e-6f * length2)
            axes[count++] = c.normalized();
    }
    float push = std::numeric_limits<float>::max();
    btVector3 normal(0, 1, 0);
    for (int k = 0; k < count; ++k) {
        const btVector3& u = axes[k];
        const float s0 = u.dot(a), s1 = s0 + u.dot(d);
        const float reach =
            std::abs(u.x()) * half.x() + std::abs(u.y()) * half.y() + std::abs(u.z()) * half.z();
        const float up = reach - std::min(s0, s1), down = std::max(s0, s1) + reach;
        if (std::min(up, down) < push) {
            push = std::min(up, down);
            normal = up <= down ? u : -u;
        }
    }
    // The segment's deepest place against that normal; its middle when it lies across it.
    const float along = normal.dot(d);
    const float t = std::abs(along) <= 1e-3f * std::sqrt(length2) ? 0.5f : along > 0 ? 0.0f : 1.0f;
    // On the box's face or edge that faces the normal, level with that place.
    btVector3 onBox = a + d * t + normal * push;
    for (int i = 0; i < 3; ++i)
        onBox[i] = std::abs(normal[i]) > 1e-4f ? std::copysign(half[i], normal[i])
                                               : std::clamp(onBox[i], -half[i], half[i]);
    return boxContact(boxPose, onBox, normal, boxMargin, -(push + grown));
}

} // namespace

SegmentBoxClosest closestOnSegmentToBox(const btVector3& a, const btVector3& d,
                                        const btVector3& half) {
    // The squared distance is convex in t, and a quadratic between the places where the
    // segment crosses the planes of the box's faces: minimise each piece and keep the best.
    float cuts[8];
    int n = 0;
    cuts[n++] = 0;
    for (int i = 0; i < 3; ++i) {
        if (d[i] == 0)
            continue;
        for (const float face : {-half[i], half[i]}) {
            const float t = (face - a[i]) / d[i];
            if (!(t > 0 && t < 1))
                continue;
            int at = n++; // kept in order as they come: at most six
            for (; cuts[at - 1] > t; --at)
                cuts[at] = cuts[at - 1];
            cuts[at] = t;
        }
    }
    cuts[n++] = 1;

    const float length2 = d.length2();
    SegmentBoxClosest best;
    bool bestFlat = false;
    for (int k = 0; k + 1 < n; ++k) {
        const float t0 = cuts[k], t1 = cuts[k + 1];
        const float mid = 0.5f * (t0 + t1);
        float slope = 0, curve = 0; // the piece is curve·t² + 2·slope·t + const
        for (int i = 0; i < 3; ++i) {
            const float p = a[i] + d[i] * mid;
            const float face = p > half[i] ? half[i] : p < -half[i] ? -half[i] : p;
            if (face == p)
                continue; // inside the slab: this axis adds nothing to the piece
            slope += (a[i] - face) * d[i];
            curve += d[i] * d[i];
        }
        // Flat: the piece runs parallel to every face it is outside of.
        const bool flat = curve <= 1e-10f * length2;
        const float t = flat ? mid : std::clamp(-slope / curve, t0, t1);
        const float d2 = distance2At(a, d, half, t);
        const float tolerance = 1e-6f * best.distance2 + 1e-12f;
        // A flat stretch as close as the best so far wins, so its middle is the contact.
        if (k == 0 || d2 < best.distance2 - tolerance ||
            (flat && !bestFlat && d2 <= best.distance2 + tolerance)) {
            best = {t, d2};
            bestFlat = flat;
        }
    }
    return best;
}

CapsuleContact capsuleBoxContact(const btCapsuleShape& capsule, const btTransform& capsulePose,
                                 const btBoxShape& box, const btTransform& boxPose, float reach) {
    CapsuleContact out;
    const btVector3 half = box.getHalfExtentsWithoutMargin();
    if (half.x() < 0 || half.y() < 0 || half.z() < 0) {
        out.kind = CapsuleContact::Kind::CoresOverlap; // not a box with a margin: general test
        return out;
    }
    btVector3 from, to;
    coreOf(capsule, capsulePose, from, to);
    const btTransform toBox = boxPose.inverse();
    const btVector3 a = toBox(from);
    const btVector3 d = toBox(to) - a;
    const SegmentBoxClosest c = closestOnSegmentToBox(a, d, half);
    const float grown = capsule.getRadius() + box.getMargin();
    if (c.distance2 > (grown + reach) * (grown + reach))
        return out;
    const float distance = std::sqrt(c.distance2);
    if (distance <= coresTouch)
        return sunkIntoBox(a, d, half, grown, box.getMargin(), boxPose);
    const btVector3 onSegment = a + d * c.t;
    const btVector3 onBox = clampToBox(onSegment, half);
    const btVector3 normal = (onSegment - onBox) / distance;
    return boxContact(boxPose, onBox, normal, box.getMargin(), distance - grown);
}

CapsuleContact capsuleSphereContact(const btCapsuleShape& capsule, const btTransform& capsulePose,
                                    const btSphereShape& sphere, const btTransform& spherePose,
                                    float reach) {
    CapsuleContact out;
    btVector3 from, to;
    coreOf(capsule, capsulePose, from, to);
    const btVector3 center = spherePose.getOrigin();
    const btVector3 d = to - from;
    const float length2 = d.length2();
    const float t = length2 > 0 ? std::clamp((center - from).dot(d) / length2, 0.0f, 1.0f) : 0;
    const btVector3 delta = from + d * t - center;
    const float grown = capsule.getRadius() + sphere.getRadius();
    const float distance2 = delta.length2();
    if (distance2 > (grown + reach) * (grown + reach))
        return out;
    const float distance = std::sqrt(distance2);
    if (distance <= coresTouch) {
        out.kind = CapsuleContact::Kind::CoresOverlap;
        return out;
    }
    const btVector3 normal = delta / distance;
    out.kind = CapsuleContact::Kind::Touching;
    out.normalOnOther = normal;
    out.pointOnOther = center + normal * sphere.getRadius();
    out.depth = distance - grown;
    return out;
}

btCollisionAlgorithm* CapsuleContactAlgorithm::CreateFunc::CreateCollisionAlgorithm(
    btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* body0,
    const btCollisionObjectWrapper* body1) {
    // Bullet keeps its algorithms in its own pool and ends them through the dispatcher.
    void* memory = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(CapsuleContactAlgorithm));
    return ::new (memory) CapsuleContactAlgorithm(ci, body0, body1, m_swapped, general);
}

CapsuleContactAlgorithm::CapsuleContactAlgorithm(const btCollisionAlgorithmConstructionInfo& ci,
                                                 const btCollisionObjectWrapper* body0,
                                                 const btCollisionObjectWrapper* body1,
                                                 bool swapped,
                                                 btCollisionAlgorithmCreateFunc* general)
    : btActivatingCollisionAlgorithm(ci, body0, body1), manifold_(ci.m_manifold), swapped_(swapped),
      generalFunc_(general) {
    // The manifold keeps the dispatcher's order of the pair, as the general test's does,
    // so both can write to it and contacts read the same either way.
    const btCollisionObject* o0 = body0->getCollisionObject();
    const btCollisionObject* o1 = body1->getCollisionObject();
    if (!manifold_ && m_dispatcher->needsCollision(o0, o1)) {
        manifold_ = m_dispatcher->getNewManifold(o0, o1);
        ownManifold_ = true;
    }
}

CapsuleContactAlgorithm::~CapsuleContactAlgorithm() {
    if (general_) {
        general_->~btCollisionAlgorithm();
        m_dispatcher->freeCollisionAlgorithm(general_);
    }
    if (ownManifold_ && manifold_)
        m_dispatcher->releaseManifold(manifold_);
}

void CapsuleContactAlgorithm::processCollision(const btCollisionObjectWrapper* body0,
                                               const btCollisionObjectWrapper* body1,
                                               const btDispatcherInfo& info,
                                               btManifoldResult* result) {
    if (!manifold_)
        return;
    const btCollisionObjectWrapper* capsuleSide = swapped_ ? body1 : body0;
    const btCollisionObjectWrapper* otherSide = swapped_ ? body0 : body1;
    const auto& capsule = *static_cast<const btCapsuleShape*>(capsuleSide->getCollisionShape());
    const btCollisionShape& other = *otherSide->getCollisionShape();
    const float reach = manifold_->getContactBreakingThreshold();
    const CapsuleContact c = other.getShapeType() == BOX_SHAPE_PROXYTYPE
                                 ? capsuleBoxContact(capsule, capsuleSide->getWorldTransform(),
                                                     static_cast<const btBoxShape&>(other),
                                                     otherSide->getWorldTransform(), reach)
                                 : capsuleSphereContact(capsule, capsuleSide->getWorldTransform(),
                                                        static_cast<const btSphereShape&>(other),
                                                        otherSide->getWorldTransform(), reach);
    result->setPersistentManifold(manifold_);
    if (c.kind == CapsuleContact::Kind::CoresOverlap) {
        if (!general_ && generalFunc_) {
            btCollisionAlgorithmConstructionInfo ci(m_dispatcher, 0);
            ci.m_manifold = manifold_;
            general_ = generalFunc_->CreateCollisionAlgorithm(ci, body0, body1);
        }
        if (general_)
            general_->processCollision(body0, body1, info, result);
    } else if (c.kind == CapsuleContact::Kind::Touching) {
        // The manifold takes a point on its second object, with that object's normal.
        if (swapped_)
            result->addContactPoint(-c.normalOnOther, c.pointOnOther + c.normalOnOther * c.depth,
                                    c.depth);
        else
            result->addContactPoint(c.normalOnOther, c.pointOnOther, c.depth);
    }
    if (ownManifold_ && manifold_->getNumContacts())
        result->refreshContactPoints();
}

void CapsuleContactAlgorithm::getAllContactManifolds(btManifoldArray& manifolds) {
    if (manifold_ && ownManifold_)
        manifolds.push_back(manifold_);
}

void CapsuleContactFuncs::registerWith(btCollisionDispatcher& dispatcher,
                                       btCollisionConfiguration& config) {
    for (auto [func, first, second] :
         {std::tuple{&capsuleBox, CAPSULE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE},
          std::tuple{&boxCapsule, BOX_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE},
          std::tuple{&capsuleSphere, CAPSULE_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE},
          std::tuple{&sphereCapsule, SPHERE_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE}}) {
        func->general = config.getCollisionAlgorithmCreateFunc(first, second);
        func->m_swapped = first != CAPSULE_SHAPE_PROXYTYPE;
        dispatcher.registerCollisionCreateFunc(first, second, func);
    }
}

} // namespace engine::detail
