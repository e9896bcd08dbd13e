// The physics world on Bullet.
//
// Sections:
//   1. conversions, collision groups and the pair filter
//   2. records: what the world keeps per collider and per body
//   3. registration (from the components' onEnable/onDisable)
//   4. sync: components and Transforms into Bullet, before a step or a ray cast
//   5. the fixed step: simulate, write back, find touching pairs, report
//   6. ray casts
//
// Every collider is a Bullet rigid body of its own unless it is a solid part of a
// Rigidbody, whose solid colliders make up one (compound) Bullet body. Trigger colliders
// of a body are kinematic objects of their own that follow their Transform, so a body's
// triggers never push it. Level colliders start still; once their Transform moves they
// become kinematic, so they push dynamic bodies and meet other moving colliders.
// Collision groups keep still level geometry from meeting itself; every other pair of
// different owners is looked at, kinematic ones included.
#include "engine/physics/PhysicsWorld.hpp"

#include "engine/core/base/Log.hpp"
#include "engine/core/frame/Engine.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Scene.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/ContactTracker.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/physics/Rigidbody2D.hpp"
#include "engine/physics/detail/CapsuleContact.hpp"
#include "engine/physics/detail/CollisionLayersJson.hpp"

#include <BulletCollision/CollisionDispatch/btSphereBoxCollisionAlgorithm.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

// ---------------------------------------------------------------- 1. conversions

namespace {

btVector3 toBt(glm::vec3 v) {
    return {v.x, v.y, v.z};
}
glm::vec3 toGlm(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
btQuaternion toBt(glm::quat q) {
    return {q.x, q.y, q.z, q.w};
}
glm::quat toGlm(const btQuaternion& q) {
    return {q.w(), q.x(), q.y(), q.z()};
}

constexpr int groupStill = 1 << 6;  // level geometry that has never moved
constexpr int groupMoving = 1 << 7; // bodies, their triggers, level geometry that moved
constexpr int groupsAll = groupStill | groupMoving;
// Collision layers take the bits above those, so Bullet's own group test in the proxies
// rejects pairs of layers that ignore each other before our filter reads any object.
constexpr int layerShift = 8;
static_assert(CollisionLayers::maxLayers + layerShift <= 32);

constexpr int layerBits = int(~std::uint32_t(0) << layerShift);

int layerGroup(std::uint32_t layers) {
    return int(layers << layerShift);
}
// A pair begins touching when its shapes come this close (world units); it stays touching
// while Bullet keeps contact points for it (up to its breaking threshold).
constexpr float enterDistance = 0.01f;
constexpr float planeThickness = 0.1f; // planes are thin boxes under their surface
constexpr float minExtent = 1e-3f;     // smallest half extent or radius given to Bullet

glm::vec3 absVec(glm::vec3 v) {
    return glm::abs(v);
}

// A Bullet shape for `s` with the object's scale applied; `offset` receives the shape's
// pose in the (unscaled) frame of the collider's object.
std::unique_ptr<btCollisionShape> makeShape(const ColliderShape& s, glm::vec3 scale,
                                            btTransform& offset) {
    glm::vec3 sc = absVec(scale);
    glm::vec3 center = s.center * scale;
    offset.setIdentity();
    offset.setOrigin(toBt(center));
    auto ext = [](glm::vec3 v) { return glm::max(v, glm::vec3(minExtent)); };
    auto len = [](float v) { return std::max(v, minExtent); };
    switch (s.kind) {
    case ColliderShape::Kind::Box:
        return std::make_unique<btBoxShape>(toBt(ext(s.size * sc * 0.5f)));
    case ColliderShape::Kind::Plane: {
        glm::vec3 h = ext(glm::vec3(s.size.x * sc.x, planeThickness, s.size.z * sc.z) * 0.5f);
        offset.setOrigin(toBt(center - glm::vec3(0, planeThickness * 0.5f, 0)));
        return std::make_unique<btBoxShape>(toBt(h));
    }
    case ColliderShape::Kind::Sphere:
        return std::make_unique<btSphereShape>(
            len(s.radius * std::max(sc.x, std::max(sc.y, sc.z))));
    case ColliderShape::Kind::Capsule: {
        int a = int(s.axis);
        float r = len(s.radius * std::max(sc[(a + 1) % 3], sc[(a + 2) % 3]));
        float h = std::max(s.height * sc[a], 2 * r);
        float body = std::max(h - 2 * r, 0.0f);
        switch (s.axis) {
        case Axis::X:
            return std::make_unique<btCapsuleShapeX>(r, body);
        case Axis::Y:
            return std::make_unique<btCapsuleShape>(r, body);
        case Axis::Z:
            return std::make_unique<btCapsuleShapeZ>(r, body);
        }
        return std::make_unique<btCapsuleShape>(r, body);
    }
    case ColliderShape::Kind::Cone: {
        int a = int(s.axis);
        glm::vec3 e = s.size * sc;
        float r = len(0.5f * std::max(e[(a + 1) % 3], e[(a + 2) % 3]));
        float h = len(e[a]);
        switch (s.axis) {
        case Axis::X:
            return std::make_unique<btConeShapeX>(r, h);
        case Axis::Y:
            return std::make_unique<btConeShape>(r, h);
        case Axis::Z:
            return std::make_unique<btConeShapeZ>(r, h);
        }
        return std::make_unique<btConeShape>(r, h);
    }
    case ColliderShape::Kind::Cylinder: {
        btVector3 h = toBt(ext(s.size * sc * 0.5f));
        switch (s.axis) {
        case Axis::X:
            return std::make_unique<btCylinderShapeX>(h);
        case Axis::Y:
            return std::make_unique<btCylinderShape>(h);
        case Axis::Z:
            return std::make_unique<btCylinderShapeZ>(h);
        }
        return std::make_unique<btCylinderShape>(h);
    }
    }
    return std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f));
}

// Every collider's shape is compared with the one built, every step: by its bytes, which
// is cheaper, and a NaN field does not count as a change each time.
static_assert(sizeof(ColliderShape) == sizeof(ColliderShape::Kind) + 2 * sizeof(glm::vec3) +
                                           2 * sizeof(float) + sizeof(Axis),
              "ColliderShape is compared by its bytes: it must have no padding");
bool sameShape(const ColliderShape& a, const ColliderShape& b) {
    return std::memcmp(&a, &b, sizeof(ColliderShape)) == 0;
}

btTransform poseOf(const Transform& t) {
    return btTransform(toBt(t.rotation()), toBt(t.position()));
}

// Ray-cast results remember which part of a compound was hit.
struct ClosestHit final : btCollisionWorld::ClosestRayResultCallback {
    using ClosestRayResultCallback::ClosestRayResultCallback;
    int part = -1;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        if (r.m_hitFraction <= m_closestHitFraction)
            part = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
    }
};

} // namespace

// ---------------------------------------------------------------- 2. records

struct PhysicsWorld::Impl {
    struct BodyRec;
    struct ColliderRec;

    // Bullet's user pointer on every object we add.
    struct Tag {
        std::uint64_t owner = 0;                 // pairs of one owner are never looked at
        BodyRec* body = nullptr;                 // the body the object belongs to
        ColliderRec* collider = nullptr;         // the collider, unless the object is a body
        std::uint32_t layers = 1;                // its layer bits (a body: its solid parts')
        std::uint32_t meets = ~std::uint32_t(0); // the layers it meets
    };

    struct ColliderRec {
        Collider* component = nullptr;
        Tag tag;
        BodyRec* body = nullptr; // attached to this body (a solid part or a trigger part)
        ColliderShape shape;     // as built
        glm::vec3 scale{1};
        bool trigger = false;
        float friction = 0.6f, bounciness = 0;
        std::unique_ptr<btCollisionShape> btShape; // for a standalone object
        btTransform offset = btTransform::getIdentity();
        std::unique_ptr<btRigidBody> object; // standalone: level collider or trigger part
        int group = 0, mask = 0;
        bool moving = false;   // level collider that has moved: kinematic from then on
        bool carrying = false; // a dynamic body is parented below it (see markCarriers)
        bool needsBuild = true;
        bool poseDirty = true;
        bool placed = false;
        int stillSteps = 0; // steps it has not moved in (kinematic objects, see settle)
        std::uint64_t version = 0;
        // Its owner is known; a body coming above it or its own going clears this.
        bool resolved = false;
        // The ancestors its owner was resolved through: while resolved, the owner changes
        // only with them, so a collider moving with its hierarchy is not looked up again.
        std::vector<const Transform*> chain;
        std::string layerName; // as last resolved
        int layer = 0;
        std::uint64_t layersVersion = 0;
        std::string reportedLayer; // the unknown layer name last logged

        [[nodiscard]] bool standalone() const { return !body || trigger; }
    };

    struct BodyRec {
        Rigidbody* component = nullptr;
        Tag tag;
        std::unique_ptr<btRigidBody> body;
        std::unique_ptr<btCompoundShape> compound;
        std::unique_ptr<btEmptyShape> empty;
        std::vector<std::unique_ptr<btCollisionShape>> partShapes;
        std::vector<ColliderRec*> members; // every attached collider, in creation order
        std::vector<ColliderRec*> parts;   // the solid members, by compound child index
        bool kinematic = false;
        bool dirty = true;
        bool inWorld = false; // built; Bullet's world holds it unless it has nothing to do
        bool childPosesDirty = false;
        bool carrying = false;
        glm::vec3 stepVelocity{0}; // velocity going into the last step (dynamic bodies)
        int stillSteps = 0;
        float mass = 1;
        RigidbodyConstraints constraints = RigidbodyConstraints::None;
        bool useGravity = true;
        glm::vec3 gravity{0};
        float drag = 0, angularDrag = 0;
        std::uint64_t version = 0;
    };

    Impl() {
        // Bullet meets a sphere and a box by GJK unless told otherwise. The exact test
        // meets the same rounded box (the box's margin) at a fraction of the cost, and
        // balls and round players roll on boxes all run long. Set side by side over a run,
        // the two agree to GJK's own tolerance (normals within 1e-3, depths within 1e-6).
        dispatcher.registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE,
                                               &sphereBox);
        dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE,
                                               &boxSphere);
        // Likewise a capsule (every character) and a box or a ball: the closest points of
        // their cores are found directly, a capsule sunk into a box is parted along the
        // least separating axis, and only a ball centred on a capsule's core goes to GJK.
        capsuleContacts.registerWith(dispatcher, config);
        world.getPairCache()->setOverlapFilterCallback(&filter);
        world.setForceUpdateAllAabbs(false);
        // Every pair whose boxes have parted goes in the step they part (Bullet looks at a
        // tenth of them a step by default). A contact point a collider left behind when it
        // jumped, deep inside the other on its far side, kept the pair touching until then.
        broadphase.m_cupdates = 100;
        // A moving object's box in the broadphase tree reaches a quarter of its size ahead
        // in the direction it moves, so a runner or a chaser is not taken out of the tree,
        // put back and searched against it every step; its pairs only form a little
        // earlier (contacts are Bullet's narrowphase as before).
        broadphase.m_prediction = 0.25f;
        // Pairs and contacts are solved in the order of the objects, not of the history of
        // which pairs came and went, so pairs that never form change nothing else.
        world.getDispatchInfo().m_deterministicOverlappingPairs = true;
        // The solver stops going over the contacts once a pass changes no impulse by more
        // than 1 mN·s (a velocity change of 1 mm/s on a 1 kg body) instead of always
        // making all ten passes; contacts at rest or rolling get there in fewer (the run's
        // solver does about three fifths of the passes it did).
        world.getSolverInfo().m_leastSquaresResidualThreshold = 1e-6f; // squared, (N·s)²
    }
    ~Impl() {
        for (auto& c : colliders)
            if (c && c->object && c->object->isInWorld())
                world.removeRigidBody(c->object.get());
        for (auto& b : bodies)
            if (b && b->inWorld && b->body->isInWorld())
                world.removeRigidBody(b->body.get());
    }

    // Keeps pairs of the same owner (the parts of one body, the colliders of one level
    // object) apart, besides the usual group test.
    struct PairFilter final : btOverlapFilterCallback {
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
    };

    btDefaultCollisionConfiguration config;
    btSphereBoxCollisionAlgorithm::CreateFunc sphereBox;
    btSphereBoxCollisionAlgorithm::CreateFunc boxSphere = swapped();
    detail::CapsuleContactFuncs capsuleContacts;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    PairFilter filter;
    ContactTracker tracker;
    CollisionLayers layers;
    std::uint64_t layersVersion = 1; // grows when the layers change

    std::vector<std::unique_ptr<ColliderRec>> colliders;
    std::vector<int> freeColliders;
    std::vector<std::unique_ptr<BodyRec>> bodies;
    std::vector<int> freeBodies;
    std::vector<Rigidbody2D*> flatBodies;
    int delivering = 0;               // reports being delivered (callbacks may end pairs meanwhile)
    std::vector<PairReport> deferred; // exits of pairs ended during a report
    // Objects were placed since Bullet last updated their boxes. A step updates them in
    // its own pass (every object that moves is kept awake); queries update them first.
    bool boxesStale = false;
    std::uint64_t nextBodyOwner = 1;
    glm::vec3 gravity{0, -9.81f, 0};

    static btSphereBoxCollisionAlgorithm::CreateFunc swapped() {
        btSphereBoxCollisionAlgorithm::CreateFunc f;
        f.m_swapped = true;
        return f;
    }

    // 4. sync
    void sync(bool forStep, float dt);
    void resolveOwner(ColliderRec& rec);
    [[nodiscard]] static bool sameChain(const ColliderRec& rec, const Transform& t);
    void resolveLayer(ColliderRec& rec);
    void detach(ColliderRec& rec);
    void attach(ColliderRec& rec, BodyRec& body);
    void buildBody(BodyRec& b);
    void buildStandalone(ColliderRec& rec);
    void removeObject(ColliderRec& rec);
    void syncBodyFields(BodyRec& b);
    void placeBody(BodyRec& b, bool forStep, float dt);
    void placeStandalone(ColliderRec& rec, bool forStep);
    static void settle(btCollisionObject& o, int& stillSteps, bool placed, bool forStep);
    void updateChildPoses(BodyRec& b);
    void markCarriers();
    [[nodiscard]] glm::vec3 velocityOf(const btCollisionObject& o, const Tag& tag) const;

    // 5. step
    void writeBack();
    void findPairs();
    void deliver(const std::vector<PairReport>& reports);
    void send(Collider& self, Collider& other, const PairReport& r, bool flipped);
    ColliderRec* partOf(const Tag* tag, int index) const;
    // A component that overrides onTriggerStay would hear of the collider's stays.
    [[nodiscard]] bool listensToStay(const ColliderRec& rec) const;
    // The collider's Rigidbody as the world resolved it (attachedRigidbody() walks up the
    // hierarchy), or that walk when the collider is not registered or not yet resolved.
    Rigidbody* bodyOf(const Collider& c) const;
};

Rigidbody* PhysicsWorld::Impl::bodyOf(const Collider& c) const {
    if (c.slot_ >= 0)
        if (const ColliderRec* rec = colliders[std::size_t(c.slot_)].get(); rec && rec->resolved)
            return rec->body ? rec->body->component : nullptr;
    return c.attachedRigidbody();
}

bool PhysicsWorld::Impl::PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0,
                                                             btBroadphaseProxy* p1) const {
    // The kind bits (still, moving) and the layer bits are two tests, each both ways.
    const int g0 = p0->m_collisionFilterGroup, m0 = p0->m_collisionFilterMask;
    const int g1 = p1->m_collisionFilterGroup, m1 = p1->m_collisionFilterMask;
    if (!(g0 & m1 & groupsAll) || !(g1 & m0 & groupsAll) || !(g0 & m1 & layerBits) ||
        !(g1 & m0 & layerBits))
        return false;
    auto* o0 = static_cast<btCollisionObject*>(p0->m_clientObject);
    auto* o1 = static_cast<btCollisionObject*>(p1->m_clientObject);
    auto* t0 = static_cast<const Tag*>(o0->getUserPointer());
    auto* t1 = static_cast<const Tag*>(o1->getUserPointer());
    return !(t0 && t1 && t0->owner == t1->owner);
}

// ---------------------------------------------------------------- 3. registration

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {
    impl_->world.setGravity(toBt(gravity_));
}

PhysicsWorld::~PhysicsWorld() {
    // Components that outlive the world must not reach back into it.
    for (auto& c : impl_->colliders)
        if (c)
            c->component->slot_ = -1;
    for (auto& b : impl_->bodies)
        if (b)
            b->component->slot_ = -1;
    for (Rigidbody2D* b : impl_->flatBodies)
        b->slot_ = -1;
}

PhysicsWorld* PhysicsWorld::current() {
    Engine* e = Engine::tryCurrent();
    return e ? e->subsystem<PhysicsWorld>() : nullptr;
}

void PhysicsWorld::add(Collider& c) {
    if (c.slot_ >= 0)
        return;
    auto rec = std::make_unique<Impl::ColliderRec>();
    rec->component = &c;
    rec->tag.collider = rec.get();
    int slot;
    if (!impl_->freeColliders.empty()) {
        slot = impl_->freeColliders.back();
        impl_->freeColliders.pop_back();
        impl_->colliders[std::size_t(slot)] = std::move(rec);
    } else {
        slot = int(impl_->colliders.size());
        impl_->colliders.push_back(std::move(rec));
    }
    c.slot_ = slot;
}

void PhysicsWorld::remove(Collider& c) {
    if (c.slot_ < 0)
        return;
    auto& rec = impl_->colliders[std::size_t(c.slot_)];
    impl_->detach(*rec);
    impl_->removeObject(*rec);
    rec.reset();
    impl_->freeColliders.push_back(c.slot_);
    c.slot_ = -1;
    // Its reports end now, while both sides still exist; from inside a report, right
    // after that report has reached both sides.
    std::vector<PairReport> exits = impl_->tracker.remove(c);
    if (impl_->delivering > 0)
        impl_->deferred.insert(impl_->deferred.end(), exits.begin(), exits.end());
    else
        impl_->deliver(exits);
}

void PhysicsWorld::add(Rigidbody& rb) {
    if (rb.slot_ >= 0)
        return;
    auto rec = std::make_unique<Impl::BodyRec>();
    rec->component = &rb;
    rec->tag.body = rec.get();
    rec->tag.owner = (std::uint64_t(1) << 63) | impl_->nextBodyOwner++;
    int slot;
    if (!impl_->freeBodies.empty()) {
        slot = impl_->freeBodies.back();
        impl_->freeBodies.pop_back();
        impl_->bodies[std::size_t(slot)] = std::move(rec);
    } else {
        slot = int(impl_->bodies.size());
        impl_->bodies.push_back(std::move(rec));
    }
    rb.slot_ = slot;
    // Only the colliders at and below it can belong to it now.
    std::vector<const Transform*> open{&rb.transform()};
    while (!open.empty()) {
        const Transform* t = open.back();
        open.pop_back();
        for (const auto& c : t->gameObject().components())
            if (auto* col = dynamic_cast<Collider*>(c.get()); col && col->slot_ >= 0)
                impl_->colliders[std::size_t(col->slot_)]->resolved = false;
        open.insert(open.end(), t->children().begin(), t->children().end());
    }
}

void PhysicsWorld::remove(Rigidbody& rb) {
    if (rb.slot_ < 0)
        return;
    auto& rec = impl_->bodies[std::size_t(rb.slot_)];
    if (rec->inWorld && rec->body->isInWorld())
        impl_->world.removeRigidBody(rec->body.get());
    for (Impl::ColliderRec* m : rec->members) {
        m->body = nullptr;
        m->tag.body = nullptr;
        m->moving = true; // it has moved with its body: it meets level geometry still
        m->needsBuild = true;
        m->resolved = false;
    }
    rec.reset();
    impl_->freeBodies.push_back(rb.slot_);
    rb.slot_ = -1;
}

void PhysicsWorld::add(Rigidbody2D& b) {
    if (b.slot_ >= 0)
        return;
    b.slot_ = int(impl_->flatBodies.size());
    impl_->flatBodies.push_back(&b);
}

void PhysicsWorld::remove(Rigidbody2D& b) {
    if (b.slot_ < 0)
        return;
    auto& list = impl_->flatBodies;
    list.erase(list.begin() + b.slot_);
    for (std::size_t i = std::size_t(b.slot_); i < list.size(); ++i)
        list[i]->slot_ = int(i);
    b.slot_ = -1;
}

const CollisionLayers& PhysicsWorld::layers() const {
    return impl_->layers;
}

void PhysicsWorld::setLayers(CollisionLayers layers) {
    if (layers == impl_->layers)
        return;
    impl_->layers = std::move(layers);
    ++impl_->layersVersion;
}

void PhysicsWorld::sceneBuilt(Scene& scene) {
    CollisionLayers layers;
    const auto& all = scene.settings();
    if (all.is_object() && all.contains("physics"))
        if (std::string problems = readCollisionLayers(layers, all["physics"]); !problems.empty())
            Log::warning("Physics settings of scene '" + scene.name() + "': " + problems);
    setLayers(std::move(layers));
}

void PhysicsWorld::setGravity(glm::vec3 g) {
    gravity_ = g;
    impl_->gravity = g;
    impl_->world.setGravity(toBt(g));
}

std::size_t PhysicsWorld::bodyCount() const {
    return impl_->bodies.size() - impl_->freeBodies.size();
}

std::size_t PhysicsWorld::colliderCount() const {
    return impl_->colliders.size() - impl_->freeColliders.size();
}

std::size_t PhysicsWorld::touchingPairCount() const {
    return impl_->tracker.size();
}

std::size_t PhysicsWorld::overlappingPairCount() const {
    return std::size_t(impl_->broadphase.getOverlappingPairCache()->getNumOverlappingPairs());
}

// ---------------------------------------------------------------- 4. sync

void PhysicsWorld::Impl::detach(ColliderRec& rec) {
    BodyRec* b = rec.body;
    if (!b)
        return;
    std::erase(b->members, &rec);
    // The compound may still name this part until the body is rebuilt; forget it now, and
    // take the body out of the simulation so Bullet never meets the stale shape list.
    std::replace(b->parts.begin(), b->parts.end(), &rec, static_cast<ColliderRec*>(nullptr));
    b->dirty = true;
    if (b->inWorld) {
        if (b->body->isInWorld())
            world.removeRigidBody(b->body.get());
        b->inWorld = false;
    }
    rec.body = nullptr;
    rec.tag.body = nullptr;
    rec.moving = true;
    rec.needsBuild = true;
}

void PhysicsWorld::Impl::attach(ColliderRec& rec, BodyRec& b) {
    auto at = std::upper_bound(b.members.begin(), b.members.end(), &rec,
                               [](const ColliderRec* x, const ColliderRec* y) {
                                   return x->component->order() < y->component->order();
                               });
    b.members.insert(at, &rec);
    rec.body = &b;
    rec.tag.body = &b;
    b.dirty = true;
    rec.needsBuild = true;
}

bool PhysicsWorld::Impl::sameChain(const ColliderRec& rec, const Transform& t) {
    std::size_t i = 0;
    for (const Transform* p = t.parent(); p; p = p->parent(), ++i)
        if (i == rec.chain.size() || rec.chain[i] != p)
            return false;
    return i == rec.chain.size();
}

void PhysicsWorld::Impl::resolveOwner(ColliderRec& rec) {
    rec.chain.clear();
    for (const Transform* p = rec.component->transform().parent(); p; p = p->parent())
        rec.chain.push_back(p);
    Rigidbody* rb = rec.component->attachedRigidbody();
    BodyRec* nb = rb && rb->slot_ >= 0 ? bodies[std::size_t(rb->slot_)].get() : nullptr;
    if (nb != rec.body) {
        detach(rec);
        if (nb)
            attach(rec, *nb);
    }
    rec.resolved = true;
}

void PhysicsWorld::Impl::resolveLayer(ColliderRec& rec) {
    const Collider& c = *rec.component;
    int layer = layers.index(c.layer);
    if (layer < 0) {
        if (rec.reportedLayer != c.layer)
            Log::error("Collider layer \"" + c.layer + "\" is not among the scene's layers; it " +
                           "stays on \"Default\"",
                       &c);
        rec.reportedLayer = c.layer; // once for each name it is given
        layer = 0;
    } else {
        rec.reportedLayer.clear();
    }
    rec.layerName = c.layer;
    rec.layersVersion = layersVersion;
    const std::uint32_t bits = layers.bit(layer), meets = layers.mask(layer);
    if (bits == rec.tag.layers && meets == rec.tag.meets && layer == rec.layer)
        return;
    // Bullet filters pairs as they form: the object joins the world again.
    rec.layer = layer;
    rec.tag.layers = bits;
    rec.tag.meets = meets;
    rec.needsBuild = true;
    if (rec.body && !rec.trigger)
        rec.body->dirty = true;
}

void PhysicsWorld::Impl::removeObject(ColliderRec& rec) {
    if (rec.object && rec.object->isInWorld())
        world.removeRigidBody(rec.object.get());
    rec.object.reset();
    rec.btShape.reset();
}

void PhysicsWorld::Impl::buildStandalone(ColliderRec& rec) {
    removeObject(rec);
    rec.needsBuild = false;
    if (!rec.standalone())
        return; // a solid part of a body: the body's compound holds it
    rec.btShape = makeShape(rec.shape, rec.scale, rec.offset);
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, rec.btShape.get());
    info.m_friction = rec.friction;
    info.m_restitution = rec.bounciness;
    rec.object = std::make_unique<btRigidBody>(info);
    btRigidBody& o = *rec.object;
    int flags = o.getCollisionFlags() &
                ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                  btCollisionObject::CF_NO_CONTACT_RESPONSE);
    if (rec.trigger)
        flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    bool kinematic = rec.body || rec.moving;
    if (kinematic) {
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        o.setCollisionFlags(flags);
        o.forceActivationState(DISABLE_DEACTIVATION);
        rec.group = groupMoving;
        rec.mask = groupsAll;
    } else {
        flags |= btCollisionObject::CF_STATIC_OBJECT;
        o.setCollisionFlags(flags);
        o.forceActivationState(ISLAND_SLEEPING);
        rec.group = groupStill;
        rec.mask = groupMoving;
    }
    rec.tag.owner = rec.body ? rec.body->tag.owner : rec.component->gameObject().instanceId();
    rec.tag.body = rec.body;
    o.setUserPointer(&rec.tag);
    btTransform pose = poseOf(rec.component->transform()) * rec.offset;
    o.setWorldTransform(pose);
    o.setInterpolationWorldTransform(pose);
    world.addRigidBody(&o, rec.group | layerGroup(rec.tag.layers),
                       rec.mask | layerGroup(rec.tag.meets));
    rec.placed = true;
    rec.stillSteps = 0;
    rec.poseDirty = false;
}

void PhysicsWorld::Impl::buildBody(BodyRec& b) {
    if (b.inWorld) {
        if (b.body->isInWorld())
            world.removeRigidBody(b.body.get());
        b.inWorld = false;
    }
    b.dirty = false;
    Rigidbody& rb = *b.component;
    Transform& t = rb.transform();
    const btTransform bodyPose = poseOf(t);
    const btTransform toBody = bodyPose.inverse();

    b.parts.clear();
    b.partShapes.clear();
    b.compound.reset();
    b.tag.layers = 0;
    b.tag.meets = 0;
    for (ColliderRec* m : b.members)
        if (!m->trigger) {
            b.parts.push_back(m);
            b.tag.layers |= m->tag.layers;
            b.tag.meets |= m->tag.meets;
        }

    btCollisionShape* shape = nullptr;
    if (b.parts.size() == 1 && &b.parts[0]->component->gameObject() == &rb.gameObject() &&
        b.parts[0]->shape.center == glm::vec3(0) &&
        b.parts[0]->shape.kind != ColliderShape::Kind::Plane) {
        btTransform offset;
        b.partShapes.push_back(makeShape(b.parts[0]->shape, b.parts[0]->scale, offset));
        shape = b.partShapes[0].get();
    } else if (!b.parts.empty()) {
        b.compound = std::make_unique<btCompoundShape>(true, int(b.parts.size()));
        for (ColliderRec* p : b.parts) {
            btTransform offset;
            b.partShapes.push_back(makeShape(p->shape, p->scale, offset));
            btTransform local = toBody * poseOf(p->component->transform()) * offset;
            b.compound->addChildShape(local, b.partShapes.back().get());
            p->offset = offset;
        }
        shape = b.compound.get();
    } else {
        if (!b.empty)
            b.empty = std::make_unique<btEmptyShape>();
        shape = b.empty.get();
    }
    b.childPosesDirty = false;

    b.kinematic = rb.isMovedByTransform();
    b.mass = std::max(rb.mass, 1e-4f);
    btScalar mass = b.kinematic ? 0 : b.mass;
    btVector3 inertia(0, 0, 0);
    if (mass > 0) {
        if (b.parts.empty())
            inertia = btVector3(1, 1, 1) * (0.4f * mass * 0.25f); // a ball of radius 0.5
        else
            shape->calculateLocalInertia(mass, inertia);
    }
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    if (!b.parts.empty()) {
        info.m_friction = b.parts[0]->friction;
        info.m_restitution = b.parts[0]->bounciness;
    }
    b.body = std::make_unique<btRigidBody>(info);
    btRigidBody& body = *b.body;
    body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    int flags = body.getCollisionFlags() &
                ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
    if (b.kinematic)
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    body.setCollisionFlags(flags);
    body.forceActivationState(DISABLE_DEACTIVATION);
    body.setUserPointer(&b.tag);
    body.setWorldTransform(bodyPose);
    body.setInterpolationWorldTransform(bodyPose);
    b.version = t.version();
    syncBodyFields(b);
    if (!b.kinematic) {
        body.setLinearVelocity(toBt(rb.velocity * rb.linearMask()));
        body.setAngularVelocity(toBt(rb.angularVelocity * rb.angularMask()));
    }
    if (b.parts.empty()) {
        // Simulated, but meets nothing. Kinematic, it only follows its Transform: Bullet
        // would still box it and sweep the broadphase with it every step (each chaser's
        // body, whose only collider is its sensor).
        if (!b.kinematic)
            world.addRigidBody(&body, 0, 0);
    } else
        world.addRigidBody(&body, groupMoving | layerGroup(b.tag.layers),
                           groupsAll | layerGroup(b.tag.meets));
    b.inWorld = true;
    b.stillSteps = 0;
    // Its trigger parts take its owner and kind.
    for (ColliderRec* m : b.members)
        if (m->trigger)
            m->needsBuild = true;
}

void PhysicsWorld::Impl::syncBodyFields(BodyRec& b) {
    Rigidbody& rb = *b.component;
    btRigidBody& body = *b.body;
    float mass = std::max(rb.mass, 1e-4f);
    if (!b.kinematic && mass != b.mass) {
        btVector3 inertia(1, 1, 1);
        if (btCollisionShape* s = body.getCollisionShape(); s && !b.parts.empty())
            s->calculateLocalInertia(mass, inertia);
        else
            inertia *= 0.4f * mass * 0.25f;
        body.setMassProps(mass, inertia);
        body.updateInertiaTensor();
    }
    b.mass = mass;
    if (rb.constraints != b.constraints || !b.inWorld) {
        body.setLinearFactor(toBt(rb.linearMask()));
        body.setAngularFactor(toBt(rb.angularMask()));
        b.constraints = rb.constraints;
    }
    glm::vec3 g = rb.useGravity && !b.kinematic ? gravity : glm::vec3(0);
    if (g != b.gravity || !b.inWorld) {
        body.setGravity(toBt(g));
        b.gravity = g;
    }
    if (rb.drag != b.drag || rb.angularDrag != b.angularDrag || !b.inWorld) {
        body.setDamping(std::clamp(rb.drag, 0.0f, 1.0f), std::clamp(rb.angularDrag, 0.0f, 1.0f));
        b.drag = rb.drag;
        b.angularDrag = rb.angularDrag;
    }
}

void PhysicsWorld::Impl::updateChildPoses(BodyRec& b) {
    b.childPosesDirty = false;
    if (!b.compound)
        return;
    const btTransform toBody = poseOf(b.component->transform()).inverse();
    for (std::size_t i = 0; i < b.parts.size(); ++i)
        if (ColliderRec* p = b.parts[i])
            b.compound->updateChildTransform(
                int(i), toBody * poseOf(p->component->transform()) * p->offset, false);
    b.compound->recalculateLocalAabb();
}

void PhysicsWorld::Impl::placeBody(BodyRec& b, bool forStep, float dt) {
    Rigidbody& rb = *b.component;
    Transform& t = rb.transform();
    btRigidBody& body = *b.body;
    if (forStep && (rb.movePosition_ || rb.moveRotation_)) {
        if (rb.movePosition_)
            t.setPosition(*rb.movePosition_);
        if (rb.moveRotation_)
            t.setRotation(*rb.moveRotation_);
        rb.movePosition_.reset();
        rb.moveRotation_.reset();
    }
    std::uint64_t v = t.version();
    if (b.kinematic)
        settle(body, b.stillSteps, v != b.version || b.childPosesDirty, forStep);
    if (v != b.version) {
        btTransform pose = poseOf(t);
        body.setWorldTransform(pose);
        if (!b.kinematic || b.carrying)
            body.setInterpolationWorldTransform(pose); // placed there, not swept
        b.version = v;
        boxesStale = true;
    }
    b.carrying = false;
    if (b.childPosesDirty)
        updateChildPoses(b);
    if (!forStep || b.kinematic)
        return;
    glm::vec3 lin = rb.linearMask(), ang = rb.angularMask();
    b.stepVelocity = rb.velocity * lin;
    body.setLinearVelocity(toBt(b.stepVelocity));
    glm::vec3 w = rb.angularVelocity + rb.torqueAcceleration_ * dt;
    body.setAngularVelocity(toBt(w * ang));
    if (rb.angularImpulse_ != glm::vec3(0))
        body.applyTorqueImpulse(toBt(rb.angularImpulse_));
    if (rb.force_ != glm::vec3(0))
        body.applyCentralForce(toBt(rb.force_));
    if (rb.torque_ != glm::vec3(0))
        body.applyTorque(toBt(rb.torque_));
    rb.force_ = rb.torque_ = rb.torqueAcceleration_ = rb.angularImpulse_ = glm::vec3(0);
}

// A kinematic object that stayed where it was for a whole step has had its velocity worked
// out by Bullet (from where it was to where it is) as every further still step would give
// it again. From the next step on it sleeps: Bullet neither boxes it again nor meets it
// with still or sleeping objects, whose contacts with it stay as they were, until it is
// placed again. Dynamic bodies meet it as before.
void PhysicsWorld::Impl::settle(btCollisionObject& o, int& stillSteps, bool placed, bool forStep) {
    if (placed) {
        stillSteps = 0;
        if (o.getActivationState() == ISLAND_SLEEPING)
            o.forceActivationState(DISABLE_DEACTIVATION);
    } else if (forStep && stillSteps < 2 && ++stillSteps == 2) {
        o.forceActivationState(ISLAND_SLEEPING);
    }
}

void PhysicsWorld::Impl::placeStandalone(ColliderRec& rec, bool forStep) {
    const bool carrying = rec.carrying;
    rec.carrying = false;
    if (!rec.object)
        return;
    const bool kinematic = rec.object->isKinematicObject();
    if (!rec.poseDirty) {
        if (kinematic)
            settle(*rec.object, rec.stillSteps, false, forStep);
        return;
    }
    rec.poseDirty = false;
    if (!rec.body && !rec.moving) {
        // Level geometry that moves is kinematic from now on, so it pushes and is met.
        rec.moving = true;
        buildStandalone(rec);
        return;
    }
    btTransform pose = poseOf(rec.component->transform()) * rec.offset;
    rec.object->setWorldTransform(pose);
    if (carrying)
        rec.object->setInterpolationWorldTransform(pose);
    settle(*rec.object, rec.stillSteps, true, forStep);
    boxesStale = true;
}

// A dynamic body parented below a moving object is carried by the Transform hierarchy.
// Were the carrier also to drag it by friction, it would move twice; so a carrier moves
// without a velocity of its own (placed, not swept) while it carries.
void PhysicsWorld::Impl::markCarriers() {
    for (auto& b : bodies) {
        if (!b || b->kinematic)
            continue;
        for (Transform* t = b->component->transform().parent(); t; t = t->parent())
            for (const auto& c : t->gameObject().components()) {
                if (auto* col = dynamic_cast<Collider*>(c.get()); col && col->slot_ >= 0)
                    colliders[std::size_t(col->slot_)]->carrying = true;
                else if (auto* rb = dynamic_cast<Rigidbody*>(c.get()); rb && rb->slot_ >= 0)
                    bodies[std::size_t(rb->slot_)]->carrying = true;
            }
    }
}

glm::vec3 PhysicsWorld::Impl::velocityOf(const btCollisionObject& o, const Tag& tag) const {
    // A dynamic body's velocity from before the solver, as it met the other.
    if (!tag.collider && tag.body && !tag.body->kinematic)
        return tag.body->stepVelocity;
    const btRigidBody* r = btRigidBody::upcast(&o);
    return r ? toGlm(r->getLinearVelocity()) : glm::vec3(0);
}

void PhysicsWorld::Impl::sync(bool forStep, float dt) {
    // Bodies: a change of kind (kinematic or not) needs a new Bullet body.
    for (auto& b : bodies)
        if (b && b->kinematic != b->component->isMovedByTransform())
            b->dirty = true;

    // Colliders: owner, shape and kind.
    for (auto& r : colliders) {
        if (!r)
            continue;
        ColliderRec& rec = *r;
        Collider& c = *rec.component;
        Transform& t = c.transform();
        const std::uint64_t v = t.version();
        const bool moved = v != rec.version;
        const bool onOtherObject =
            !rec.body || &rec.body->component->gameObject() != &c.gameObject();
        if (!rec.resolved || (moved && onOtherObject && !sameChain(rec, t)))
            resolveOwner(rec);
        if (rec.layersVersion != layersVersion || c.layer != rec.layerName)
            resolveLayer(rec);
        // The scale can change only with the Transform's version.
        const bool placed = moved || rec.version == 0;
        const glm::vec3 scale = placed ? t.lossyScale() : rec.scale;
        const ColliderShape s = c.shape();
        if (rec.version == 0 || !sameShape(s, rec.shape) || c.isTrigger != rec.trigger ||
            (placed && scale != rec.scale)) {
            rec.shape = s;
            rec.trigger = c.isTrigger;
            rec.scale = scale;
            rec.needsBuild = true;
            if (rec.body)
                rec.body->dirty = true;
        }
        if (c.friction != rec.friction || c.bounciness != rec.bounciness) {
            rec.friction = c.friction;
            rec.bounciness = c.bounciness;
            if (rec.object) {
                rec.object->setFriction(c.friction);
                rec.object->setRestitution(c.bounciness);
            } else if (rec.body && rec.body->body && !rec.body->parts.empty() &&
                       rec.body->parts[0] == &rec) {
                rec.body->body->setFriction(c.friction);
                rec.body->body->setRestitution(c.bounciness);
            }
        }
        if (moved) {
            rec.version = v;
            rec.poseDirty = true;
            if (rec.body && !rec.trigger && onOtherObject)
                rec.body->childPosesDirty = true;
        }
    }

    for (auto& b : bodies)
        if (b && b->dirty)
            buildBody(*b);
    for (auto& r : colliders)
        if (r && r->needsBuild)
            buildStandalone(*r);

    markCarriers();
    for (auto& b : bodies)
        if (b) {
            syncBodyFields(*b);
            placeBody(*b, forStep, dt);
        }
    for (auto& r : colliders)
        if (r)
            placeStandalone(*r, forStep);
    if (forStep) {
        boxesStale = false;
    } else if (boxesStale) {
        world.updateAabbs();
        boxesStale = false;
    }
}

void PhysicsWorld::syncTransforms() {
    impl_->sync(false, 0);
}

// ---------------------------------------------------------------- 5. the fixed step

void PhysicsWorld::fixedStep(float dt) {
    Impl& w = *impl_;
    w.sync(true, dt);
    w.world.stepSimulation(dt, 0);
    w.writeBack();
    w.findPairs();

    for (Rigidbody2D* b : std::vector<Rigidbody2D*>(w.flatBodies)) {
        Transform& t = b->transform();
        glm::vec3 p = t.position();
        if (b->target_) {
            t.setPosition({b->target_->x, b->target_->y, p.z});
            b->target_.reset();
        } else if (!b->isKinematic) {
            b->velocity.y += gravity_.y * b->gravityScale * dt;
            if (b->velocity != glm::vec2(0))
                t.setPosition(p + glm::vec3(b->velocity * dt, 0));
        }
    }
}

void PhysicsWorld::Impl::writeBack() {
    // Parents before children, so a child's world pose is set against its parent's new one.
    std::vector<BodyRec*> order;
    bool nested = false;
    for (auto& b : bodies)
        if (b && !b->kinematic && b->inWorld) {
            order.push_back(b.get());
            nested = nested || b->component->transform().parent();
        }
    if (nested) {
        auto depth = [](const BodyRec* b) {
            int d = 0;
            for (const Transform* t = b->component->transform().parent(); t; t = t->parent())
                ++d;
            return d;
        };
        std::stable_sort(order.begin(), order.end(),
                         [&](const BodyRec* x, const BodyRec* y) { return depth(x) < depth(y); });
    }
    for (BodyRec* b : order) {
        Rigidbody& rb = *b->component;
        Transform& t = rb.transform();
        const btTransform& pose = b->body->getWorldTransform();
        t.setPosition(toGlm(pose.getOrigin()));
        t.setRotation(toGlm(pose.getRotation()));
        rb.velocity = toGlm(b->body->getLinearVelocity());
        rb.angularVelocity = toGlm(b->body->getAngularVelocity());
        b->version = t.version();
    }
}

PhysicsWorld::Impl::ColliderRec* PhysicsWorld::Impl::partOf(const Tag* tag, int index) const {
    if (!tag)
        return nullptr;
    if (tag->collider)
        return tag->collider;
    const BodyRec* b = tag->body;
    if (!b || b->parts.empty())
        return nullptr;
    if (b->parts.size() == 1 && !b->compound)
        return b->parts[0];
    return index >= 0 && std::size_t(index) < b->parts.size() ? b->parts[std::size_t(index)]
                                                              : nullptr;
}

bool PhysicsWorld::Impl::listensToStay(const ColliderRec& rec) const {
    auto listens = [](const GameObject& o) {
        for (const auto& c : o.components())
            if (c->hasHook(HookTriggerStay) && c->isActiveAndEnabled())
                return true;
        return false;
    };
    const GameObject& own = rec.component->gameObject();
    if (listens(own))
        return true;
    const Rigidbody* body = rec.body ? rec.body->component : nullptr;
    return body && &body->gameObject() != &own && listens(body->gameObject());
}

void PhysicsWorld::Impl::findPairs() {
    tracker.beginStep();
    // Points of one manifold normally belong to one pair of parts (compounds keep a
    // manifold per pair of children); they are grouped by pair to be sure.
    struct Group {
        ColliderRec* a;
        ColliderRec* b;
        float closest;
    };
    std::vector<Group> groups;
    const int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const int np = m->getNumContacts();
        if (np == 0)
            continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        auto* t0 = static_cast<const Tag*>(o0->getUserPointer());
        auto* t1 = static_cast<const Tag*>(o1->getUserPointer());
        if (!t0 || !t1)
            continue;
        groups.clear();
        const bool single0 = t0->collider || (t0->body && !t0->body->compound);
        const bool single1 = t1->collider || (t1->body && !t1->body->compound);
        if (single0 && single1) {
            Group g{partOf(t0, -1), partOf(t1, -1), m->getContactPoint(0).getDistance()};
            for (int k = 1; k < np; ++k)
                g.closest = std::min(g.closest, m->getContactPoint(k).getDistance());
            if (g.a && g.b)
                groups.push_back(g);
        } else {
            for (int k = 0; k < np; ++k) {
                const btManifoldPoint& p = m->getContactPoint(k);
                ColliderRec* a = partOf(t0, p.m_index0);
                ColliderRec* b = partOf(t1, p.m_index1);
                if (!a || !b || a == b)
                    continue;
                auto g = std::find_if(groups.begin(), groups.end(),
                                      [&](const Group& x) { return x.a == a && x.b == b; });
                if (g == groups.end())
                    groups.push_back({a, b, p.getDistance()});
                else
                    g->closest = std::min(g->closest, p.getDistance());
            }
        }
        // A body's parts may lie on different layers; Bullet saw only their union.
        std::erase_if(groups, [&](const Group& g) { return !layers.meet(g.a->layer, g.b->layer); });
        if (groups.empty())
            continue;
        const glm::vec3 rel = velocityOf(*o0, *t0) - velocityOf(*o1, *t1);
        for (const Group& g : groups) {
            auto contacts = [&] {
                std::vector<ContactPoint> out;
                for (int k = 0; k < np; ++k) {
                    const btManifoldPoint& p = m->getContactPoint(k);
                    if (!(single0 && single1) &&
                        (partOf(t0, p.m_index0) != g.a || partOf(t1, p.m_index1) != g.b))
                        continue;
                    out.push_back(
                        {.point = toGlm((p.getPositionWorldOnA() + p.getPositionWorldOnB()) *
                                        btScalar(0.5)),
                         .normal = toGlm(p.m_normalWorldOnB),
                         .separation = p.getDistance()});
                }
                std::stable_sort(out.begin(), out.end(),
                                 [](const ContactPoint& x, const ContactPoint& y) {
                                     return x.separation < y.separation;
                                 });
                return out;
            };
            auto wantsStay = [&] { return listensToStay(*g.a) || listensToStay(*g.b); };
            tracker.touch(*g.a->component, *g.b->component, g.a->trigger || g.b->trigger, g.closest,
                          enterDistance, rel, contacts, wantsStay);
        }
    }
    deliver(tracker.endStep());
}

void PhysicsWorld::Impl::deliver(const std::vector<PairReport>& reports) {
    auto live = [&](const PairReport& r) {
        Collider* a = r.a.get();
        Collider* b = r.b.get();
        return a && b && a->slot_ >= 0 && b->slot_ >= 0 && tracker.tracked(r);
    };
    for (const PairReport& r : reports) {
        Collider* a = r.a.get();
        Collider* b = r.b.get();
        if (!a || !b)
            continue;
        if (r.phase != ReportPhase::Exit && !live(r))
            continue; // a callback already ended it
        if (r.phase == ReportPhase::Enter)
            tracker.markDelivered(r);
        ++delivering;
        send(*a, *b, r, false);
        if ((r.phase == ReportPhase::Exit || live(r)) && (b = r.b.get()) && (a = r.a.get()))
            send(*b, *a, r, true);
        --delivering;
        if (delivering == 0 && !deferred.empty()) {
            std::vector<PairReport> ended = std::move(deferred);
            deferred.clear();
            deliver(ended);
        }
    }
}

void PhysicsWorld::Impl::send(Collider& self, Collider& other, const PairReport& r, bool flipped) {
    Engine& engine = Engine::current();
    GameObject& own = self.gameObject();
    Rigidbody* body = bodyOf(self);
    Ref<GameObject> bodyObject;
    if (body && &body->gameObject() != &own)
        bodyObject = &body->gameObject();
    if (r.trigger) {
        auto phase = r.phase == ReportPhase::Enter  ? Engine::TriggerPhase::Enter
                     : r.phase == ReportPhase::Stay ? Engine::TriggerPhase::Stay
                                                    : Engine::TriggerPhase::Exit;
        Ref<Collider> otherRef = &other;
        engine.sendTrigger(own, phase, other);
        if (GameObject* bo = bodyObject.get(); bo && otherRef)
            engine.sendTrigger(*bo, phase, other);
        return;
    }
    if (r.phase == ReportPhase::Stay)
        return;
    Collision collision;
    collision.gameObject = &other.gameObject();
    collision.collider = &other;
    collision.rigidbody = bodyOf(other);
    collision.thisCollider = &self;
    collision.contacts = r.contacts;
    collision.relativeVelocity = r.relativeVelocity;
    if (flipped) {
        for (auto& c : collision.contacts)
            c.normal = -c.normal;
        collision.relativeVelocity = -collision.relativeVelocity;
    }
    const bool enter = r.phase == ReportPhase::Enter;
    engine.sendCollision(own, enter, collision);
    if (GameObject* bo = bodyObject.get())
        engine.sendCollision(*bo, enter, collision);
}

// ---------------------------------------------------------------- 6. ray casts

bool PhysicsWorld::raycast(const Ray& ray, RaycastHit& hit, float maxDistance) {
    Impl& w = *impl_;
    const float len = glm::length(ray.direction);
    if (!(len > 1e-8f) || !(maxDistance > 0))
        return false;
    const glm::vec3 dir = ray.direction / len;
    w.sync(false, 0);
    btVector3 lo, hi;
    w.broadphase.getBroadphaseAabb(lo, hi);
    // Far enough to leave everything there is; a finite reach keeps the hit exact.
    float reach = 1;
    for (int i = 0; i < 8; ++i) {
        glm::vec3 corner(i & 1 ? hi.x() : lo.x(), i & 2 ? hi.y() : lo.y(), i & 4 ? hi.z() : lo.z());
        reach = std::max(reach, glm::length(corner - ray.origin) + 1);
    }
    if (std::isfinite(maxDistance))
        reach = std::min(reach, maxDistance);
    const btVector3 from = toBt(ray.origin), to = toBt(ray.origin + dir * reach);
    ClosestHit cb(from, to);
    cb.m_collisionFilterGroup = groupsAll;
    cb.m_collisionFilterMask = -1; // every layer
    w.world.rayTest(from, to, cb);
    if (!cb.hasHit())
        return false;
    Impl::ColliderRec* rec =
        w.partOf(static_cast<const Impl::Tag*>(cb.m_collisionObject->getUserPointer()), cb.part);
    if (!rec)
        return false;
    glm::vec3 point = toGlm(cb.m_hitPointWorld);
    float distance = glm::length(point - ray.origin);
    if (distance > maxDistance)
        return false;
    Collider& c = *rec->component;
    hit.collider = &c;
    hit.gameObject = &c.gameObject();
    hit.rigidbody = c.attachedRigidbody();
    hit.point = point;
    glm::vec3 normal = toGlm(cb.m_hitNormalWorld);
    hit.normal = glm::length(normal) > 0 ? glm::normalize(normal) : glm::vec3(0);
    hit.distance = distance;
    return true;
}

// ---------------------------------------------------------------- debug views

std::vector<ContactPoint> PhysicsWorld::contactPoints() const {
    std::vector<ContactPoint> out;
    const btCollisionDispatcher& d = impl_->dispatcher;
    for (int m = 0; m < d.getNumManifolds(); ++m) {
        const btPersistentManifold* mf = d.getManifoldByIndexInternal(m);
        for (int i = 0; i < mf->getNumContacts(); ++i) {
            const btManifoldPoint& p = mf->getContactPoint(i);
            if (p.getDistance() > 0)
                continue; // kept for the next step, not touching
            const btVector3& at = p.getPositionWorldOnB();
            const btVector3& n = p.m_normalWorldOnB;
            out.push_back({{at.x(), at.y(), at.z()}, {n.x(), n.y(), n.z()}, p.getDistance()});
        }
    }
    return out;
}

} // namespace engine
