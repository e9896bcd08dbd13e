// The navigation system on DetourCrowd.
//
// Sections:
//   1. records and crowd set-up
//   2. baking on scene load
//   3. agents joining and leaving the crowd
//   4. destinations, stopping, warping
//   5. the frame: follow Transform moves, step the crowd, move the objects, arrivals
//
// Paths are planned here, in full and at once, and handed to the crowd agent's corridor
// (the crowd's own planner works over several frames); the crowd then steers along them,
// avoids neighbours and keeps agents apart with a radius smaller than their colliders, and
// CrowdSpacing keeps a crowd pressing on one spot from packing tighter than that.
#include "engine/nav/NavigationSystem.hpp"

#include "engine/assets/AssetFiles.hpp"
#include "engine/core/base/Log.hpp"
#include "engine/core/frame/Engine.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Scene.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/nav/NavMesh.hpp"
#include "engine/nav/NavMeshAgent.hpp"
#include "engine/nav/detail/CrowdSpacing.hpp"
#include "engine/nav/detail/NavMeshImpl.hpp"
#include "engine/nav/detail/NavMeshSettingsJson.hpp"
#include "engine/nav/detail/StepGate.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/Rigidbody.hpp"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <span>

namespace engine {

// ---------------------------------------------------------------- 1. records

namespace {
constexpr float avoidanceRadiusFactor = 0.6f; // of the agent's radius: colliders can touch
// A crowd pressing together is held this far apart (of the agent's radius): still close
// enough to touch, never so packed that each collider meets a dozen others.
constexpr float spacingRadiusFactor = 0.9f;
constexpr float arriveDistance = 0.05f; // closer than this is there, world units
constexpr int pathCapacity = 256;       // polygons; the crowd's corridors hold as many
constexpr int firstCrowdCapacity = 64;
constexpr float maxAvoidanceRadius = 2;

glm::vec3 up() {
    return {0, 1, 0};
}

struct CrowdDeleter {
    void operator()(dtCrowd* c) const { dtFreeCrowd(c); }
};
} // namespace

// Baked meshes are kept in the user's cache folder, one file per geometry key.
std::filesystem::path defaultCacheDir() {
    std::filesystem::path base = userCacheDir();
    return base.empty() ? base : base / "navmesh";
}

struct NavigationSystem::Impl {
    enum class MeshState { None, Pending, Ready };

    std::filesystem::path cacheDir = defaultCacheDir();
    bool meshFromCache = false;
    // The cached mesh for these triangles, or a new bake (then written to the cache).
    NavMeshBake bakeOrLoad(const std::vector<glm::vec3>& vertices,
                           const std::vector<std::uint32_t>& indices,
                           const NavMeshSettings& settings);

    struct AgentRec {
        NavMeshAgent* agent = nullptr;
        int crowd = -1;            // index in the crowd, or -1
        std::uint64_t version = 0; // Transform version after our last write
        dtCrowdAgentParams params{};
        // The planned path's corners and, for each, the length from it to the end, so the
        // remaining distance is the way to the crowd's next corner plus what lies beyond.
        std::vector<glm::vec3> corners;
        std::vector<float> beyond;
        std::size_t next = 0; // where the crowd's next corner was last found
        // The object's Rigidbody, looked for again when its components change.
        Ref<Rigidbody> body;
        std::size_t componentCount = 0;
    };

    std::unique_ptr<NavMesh> mesh;
    std::unique_ptr<dtCrowd, CrowdDeleter> crowd;
    CrowdSpacing spacing;
    StepGate gate;
    std::vector<dtCrowdAgent*> active; // the crowd's, each frame
    int crowdCapacity = firstCrowdCapacity;
    MeshState state = MeshState::None;
    std::string sceneName;
    bool warnedNoMesh = false;
    std::vector<std::unique_ptr<AgentRec>> agents; // by slot
    std::vector<int> freeSlots;
    dtPolyRef pathScratch[pathCapacity];

    AgentRec* recOf(const NavMeshAgent& a) const {
        return a.slot_ >= 0 ? agents[std::size_t(a.slot_)].get() : nullptr;
    }
    dtCrowdAgent* crowdAgent(const AgentRec& r) const {
        return r.crowd >= 0 ? crowd->getEditableAgent(r.crowd) : nullptr;
    }
    glm::vec3 placementExtents() const {
        const NavMeshSettings& s = mesh->settings();
        float across = std::max(2 * s.agentRadius, 1.0f);
        return {across, s.agentHeight, across};
    }
    glm::vec3 destinationExtents() const {
        const NavMeshSettings& s = mesh->settings();
        float across = std::max(4 * s.agentRadius, 2.0f);
        return {across, 2 * s.agentHeight, across};
    }

    dtCrowdAgentParams paramsFor(const NavMeshAgent& a) const;
    void makeCrowd(int capacity);
    void dropMesh();
    void join(AgentRec& r);
    void leave(AgentRec& r);
    void placeObject(AgentRec& r, glm::vec3 feet);
    bool plan(AgentRec& r, glm::vec3 target);
    bool moveEnd(AgentRec& r, dtPolyRef endRef, glm::vec3 end);
    void checkArrival(AgentRec& r);
    float pathLength(AgentRec& r) const;
    void keepCorners(AgentRec& r, const NavPath& path) const;
    void follow(AgentRec& r);
    void turn(AgentRec& r, glm::vec3 velocity, float dt);
    void warnNoMesh();
};

dtCrowdAgentParams NavigationSystem::Impl::paramsFor(const NavMeshAgent& a) const {
    dtCrowdAgentParams p{};
    p.radius = std::clamp(a.radius * avoidanceRadiusFactor, 0.01f, maxAvoidanceRadius);
    p.height = std::max(a.height, 0.1f);
    p.maxAcceleration = std::max(a.acceleration, 0.0f);
    p.maxSpeed = a.stopped_ ? 0 : std::max(a.speed, 0.0f);
    p.collisionQueryRange = p.radius * 12;
    p.pathOptimizationRange = p.radius * 30;
    p.separationWeight = 2;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                    DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    p.obstacleAvoidanceType = 0;
    p.queryFilterType = 0;
    return p;
}

void NavigationSystem::Impl::makeCrowd(int capacity) {
    crowd.reset(dtAllocCrowd());
    crowdCapacity = capacity;
    crowd->init(capacity, maxAvoidanceRadius, mesh->impl().mesh);
    dtObstacleAvoidanceParams avoid = *crowd->getObstacleAvoidanceParams(0);
    avoid.velBias = 0.5f;
    avoid.adaptiveDivs = 5;
    avoid.adaptiveRings = 2;
    avoid.adaptiveDepth = 2;
    crowd->setObstacleAvoidanceParams(0, &avoid);
    crowd->getEditableFilter(0)->setIncludeFlags(mesh->impl().filter.getIncludeFlags());
}

void NavigationSystem::Impl::dropMesh() {
    for (auto& r : agents)
        if (r) {
            r->crowd = -1;
            r->agent->onMesh_ = false;
        }
    crowd.reset();
    mesh.reset();
    state = MeshState::None;
}

void NavigationSystem::Impl::warnNoMesh() {
    if (warnedNoMesh)
        return;
    warnedNoMesh = true;
    Log::warning("Navigation: scene '" + sceneName +
                 "' has no walkable geometry (colliders on objects marked static); its agents "
                 "stay where they are.");
}

// ---------------------------------------------------------------- 2. baking

NavigationSystem::NavigationSystem() : impl_(std::make_unique<Impl>()) {}

NavigationSystem::~NavigationSystem() {
    for (auto& r : impl_->agents)
        if (r)
            r->agent->slot_ = -1;
}

NavigationSystem* NavigationSystem::current() {
    Engine* e = Engine::tryCurrent();
    return e ? e->subsystem<NavigationSystem>() : nullptr;
}

const NavMesh* NavigationSystem::navMesh() const {
    return impl_->mesh.get();
}

std::size_t NavigationSystem::agentCount() const {
    return impl_->agents.size() - impl_->freeSlots.size();
}

void NavigationSystem::sceneBuilt(Scene& scene) {
    impl_->dropMesh();
    impl_->state = Impl::MeshState::Pending; // agents waking now wait for the bake
    impl_->sceneName = scene.name();
}

void NavigationSystem::sceneLoaded(Scene& scene) {
    bake(scene);
}

NavMeshBake NavigationSystem::Impl::bakeOrLoad(const std::vector<glm::vec3>& vertices,
                                               const std::vector<std::uint32_t>& indices,
                                               const NavMeshSettings& settings) {
    meshFromCache = false;
    if (cacheDir.empty() || vertices.empty())
        return NavMesh::bake(vertices, indices, settings);
    char name[32];
    std::snprintf(
        name, sizeof name, "%016llx.navmesh",
        static_cast<unsigned long long>(NavMesh::geometryKey(vertices, indices, settings)));
    const std::filesystem::path file = cacheDir / name;
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) {
        NavMeshBake cached = NavMesh::load(file, settings);
        if (cached.mesh) {
            meshFromCache = true;
            return cached;
        }
        Log::warning("Navigation: the cached mesh " + file.string() + " cannot be used (" +
                     cached.error + "); baking it again.");
    }
    NavMeshBake baked = NavMesh::bake(vertices, indices, settings);
    if (baked.mesh)
        if (std::string err = baked.mesh->save(file); !err.empty())
            Log::warning("Navigation: the baked mesh is not cached: " + err + ".");
    return baked;
}

void NavigationSystem::setCacheDir(std::filesystem::path dir) {
    impl_->cacheDir = std::move(dir);
}

const std::filesystem::path& NavigationSystem::cacheDir() const {
    return impl_->cacheDir;
}

bool NavigationSystem::meshFromCache() const {
    return impl_->meshFromCache;
}

void NavigationSystem::bake(Scene& scene) {
    Impl& w = *impl_;
    w.dropMesh();
    w.sceneName = scene.name();
    w.warnedNoMesh = false;

    NavMeshSettings settings;
    const auto& all = scene.settings();
    if (all.is_object() && all.contains("navigation"))
        if (std::string problems = readNavMeshSettings(settings, all["navigation"]);
            !problems.empty())
            Log::warning("Navigation settings of scene '" + scene.name() + "': " + problems);

    std::vector<glm::vec3> vertices;
    std::vector<std::uint32_t> indices;
    Engine::current().forEachObject([&](GameObject& o) {
        if (!o.activeInHierarchy() || o.isDestroyed())
            return;
        bool walkable = false;
        for (const Transform* t = &o.transform(); t && !walkable; t = t->parent())
            walkable = t->gameObject().isStatic();
        if (!walkable)
            return;
        for (Collider* c : o.getComponents<Collider>())
            if (c->isActiveAndEnabled() && !c->isTrigger)
                c->appendTriangles(vertices, indices);
    });

    NavMeshBake baked = w.bakeOrLoad(vertices, indices, settings);
    if (!baked.mesh) {
        if (!vertices.empty())
            Log::warning("Navigation: scene '" + scene.name() +
                         "' could not be baked: " + baked.error + ".");
        if (agentCount() > 0 || !vertices.empty())
            w.warnNoMesh();
        return;
    }
    w.mesh = std::move(baked.mesh);
    w.state = Impl::MeshState::Ready;
    w.makeCrowd(std::max(firstCrowdCapacity, int(agentCount()) * 2));
    for (auto& r : w.agents)
        if (r)
            w.join(*r);
}

// ---------------------------------------------------------------- 3. joining and leaving

void NavigationSystem::add(NavMeshAgent& a) {
    Impl& w = *impl_;
    if (a.slot_ >= 0)
        return;
    auto rec = std::make_unique<Impl::AgentRec>();
    rec->agent = &a;
    if (!w.freeSlots.empty()) {
        a.slot_ = w.freeSlots.back();
        w.freeSlots.pop_back();
        w.agents[std::size_t(a.slot_)] = std::move(rec);
    } else {
        a.slot_ = int(w.agents.size());
        w.agents.push_back(std::move(rec));
    }
    if (Rigidbody* rb = a.getComponent<Rigidbody>())
        rb->setDriven(true);
    a.velocity_ = glm::vec3(0);
    if (w.state == Impl::MeshState::Ready)
        w.join(*w.agents[std::size_t(a.slot_)]);
    else if (w.state == Impl::MeshState::None)
        w.warnNoMesh();
}

void NavigationSystem::remove(NavMeshAgent& a) {
    Impl& w = *impl_;
    Impl::AgentRec* r = w.recOf(a);
    if (!r)
        return;
    w.leave(*r);
    if (Rigidbody* rb = a.getComponent<Rigidbody>())
        rb->setDriven(false);
    a.remaining_ = a.remainingDistance();
    a.remainingFresh_ = true;
    a.hasPath_ = false;
    a.arrived_ = false;
    a.pendingDestination_.reset();
    a.velocity_ = glm::vec3(0);
    w.agents[std::size_t(a.slot_)].reset();
    w.freeSlots.push_back(a.slot_);
    a.slot_ = -1;
}

void NavigationSystem::Impl::join(AgentRec& r) {
    NavMeshAgent& a = *r.agent;
    if (r.crowd >= 0 || !mesh)
        return;
    glm::vec3 feet = a.transform().position() - up() * a.baseOffset;
    glm::vec3 on;
    if (!mesh->impl().nearest(feet, placementExtents(), on)) {
        a.onMesh_ = false;
        r.version = a.transform().version();
        return;
    }
    r.params = paramsFor(a);
    int idx = crowd->addAgent(raw(on), &r.params);
    if (idx < 0) {
        // Full: a bigger crowd, everyone where they stand and on their way again.
        std::vector<AgentRec*> members;
        for (auto& other : agents)
            if (other && other->crowd >= 0) {
                members.push_back(other.get());
                other->crowd = -1;
            }
        makeCrowd(crowdCapacity * 2);
        for (AgentRec* m : members)
            join(*m);
        idx = crowd->addAgent(raw(on), &r.params);
        if (idx < 0)
            return;
    }
    r.crowd = idx;
    a.onMesh_ = true;
    placeObject(r, on);
    if (a.pendingDestination_) {
        glm::vec3 target = *a.pendingDestination_;
        a.pendingDestination_.reset();
        plan(r, target);
    } else if (a.hasPath_ && !a.arrived_) {
        plan(r, a.destination_); // a new mesh or crowd: the way there again
    }
}

void NavigationSystem::Impl::leave(AgentRec& r) {
    if (r.crowd >= 0 && crowd)
        crowd->removeAgent(r.crowd);
    r.crowd = -1;
    r.agent->onMesh_ = false;
}

void NavigationSystem::Impl::placeObject(AgentRec& r, glm::vec3 feet) {
    Transform& t = r.agent->transform();
    t.setPosition(feet + up() * r.agent->baseOffset);
    r.version = t.version();
}

// ---------------------------------------------------------------- 4. destinations

bool NavigationSystem::Impl::plan(AgentRec& r, glm::vec3 target) {
    NavMeshAgent& a = *r.agent;
    dtCrowdAgent* ag = crowdAgent(r);
    if (!ag)
        return false;
    const NavMesh::Impl& m = mesh->impl();
    glm::vec3 end;
    dtPolyRef endRef = m.nearest(target, destinationExtents(), end);
    dtPolyRef startRef = ag->corridor.getFirstPoly();
    if (!endRef || !startRef)
        return false;
    if (moveEnd(r, endRef, end))
        return true;
    glm::vec3 start(ag->npos[0], ag->npos[1], ag->npos[2]);
    dtPolyRef polys[pathCapacity];
    int n = 0;
    m.query->findPath(startRef, endRef, raw(start), raw(end), &m.filter, polys, &n, pathCapacity);
    if (n == 0)
        return false;
    const bool complete = polys[n - 1] == endRef;
    if (!complete)
        m.query->closestPointOnPoly(polys[n - 1], raw(end), raw(end), nullptr);

    ag->corridor.setCorridor(raw(end), polys, n);
    ag->boundary.reset();
    ag->partial = !complete;
    ag->targetRef = polys[n - 1];
    std::copy(raw(end), raw(end) + 3, ag->targetPos);
    ag->targetPathqRef = DT_PATHQ_INVALID;
    ag->targetReplan = false;
    ag->targetReplanTime = 0;
    ag->targetState = DT_CROWDAGENT_TARGET_VALID;

    a.destination_ = end;
    a.hasPath_ = true;
    a.arrived_ = false;
    NavPath path = m.straighten(start, end, polys, n, complete);
    keepCorners(r, path);
    a.remaining_ = path.length;
    a.remainingFresh_ = true;
    checkArrival(r);
    return true;
}

// A destination that moved a little (a chased character) keeps the corridor the agent is
// walking and moves only its end, as long as the end slides there over the mesh and lands
// on the polygon the new destination is on; otherwise it is planned anew.
bool NavigationSystem::Impl::moveEnd(AgentRec& r, dtPolyRef endRef, glm::vec3 end) {
    NavMeshAgent& a = *r.agent;
    dtCrowdAgent* ag = crowdAgent(r);
    dtPathCorridor& corridor = ag->corridor;
    if (!a.hasPath_ || a.arrived_ || ag->partial || ag->targetState != DT_CROWDAGENT_TARGET_VALID ||
        corridor.getPathCount() == 0)
        return false;
    if (corridor.getLastPoly() == endRef && end == a.destination_)
        return true; // a quarry standing still: the way, its corners and length stand too
    const NavMesh::Impl& m = mesh->impl();
    if (corridor.getLastPoly() != endRef) {
        // Kept to be put back when the end cannot slide there: the way stays whole even
        // if the new plan that follows finds none.
        const int count = corridor.getPathCount();
        std::copy(corridor.getPath(), corridor.getPath() + count, pathScratch);
        const float* t = corridor.getTarget();
        const glm::vec3 target(t[0], t[1], t[2]);
        const bool slid = corridor.moveTargetPosition(raw(end), m.query, &m.filter) &&
                          corridor.getLastPoly() == endRef &&
                          dtVdist2DSqr(corridor.getTarget(), raw(end)) <= 1e-6f;
        if (!slid) {
            corridor.setCorridor(raw(target), pathScratch, count);
            return false;
        }
    }
    // The end exactly where it was asked for, at the mesh's height there.
    const int n = corridor.getPathCount();
    std::copy(corridor.getPath(), corridor.getPath() + n, pathScratch);
    corridor.setCorridor(raw(end), pathScratch, n);
    ag->targetRef = endRef;
    std::copy(raw(end), raw(end) + 3, ag->targetPos);
    ag->targetReplanTime = 0;
    a.destination_ = end;
    r.corners.clear(); // straightened again when the remaining distance is asked for
    a.remainingFresh_ = false;
    checkArrival(r);
    return true;
}

void NavigationSystem::Impl::keepCorners(AgentRec& r, const NavPath& path) const {
    r.corners = path.corners;
    r.beyond.assign(r.corners.size(), 0.0f);
    for (std::size_t i = r.corners.size(); i-- > 1;)
        r.beyond[i - 1] = r.beyond[i] + glm::distance(r.corners[i - 1], r.corners[i]);
    r.next = 0;
}

bool NavigationSystem::setDestination(NavMeshAgent& a, glm::vec3 target) {
    Impl& w = *impl_;
    Impl::AgentRec* r = w.recOf(a);
    if (!r || !a.isActiveAndEnabled())
        return a.refuse("setDestination");
    if (w.state == Impl::MeshState::Pending) {
        a.pendingDestination_ = target; // planned once the scene's mesh is baked
        return true;
    }
    if (r->crowd < 0)
        return a.refuse("setDestination");
    return w.plan(*r, target);
}

bool NavigationSystem::setStopped(NavMeshAgent& a, bool stopped, const char* operation) {
    Impl& w = *impl_;
    Impl::AgentRec* r = w.recOf(a);
    if (!r || !a.isActiveAndEnabled() || (r->crowd < 0 && w.state != Impl::MeshState::Pending))
        return a.refuse(operation);
    a.stopped_ = stopped;
    if (dtCrowdAgent* ag = w.crowdAgent(*r)) {
        r->params = w.paramsFor(a);
        w.crowd->updateAgentParameters(r->crowd, &r->params);
        if (stopped) {
            std::fill(ag->vel, ag->vel + 3, 0.0f);
            std::fill(ag->nvel, ag->nvel + 3, 0.0f);
            std::fill(ag->dvel, ag->dvel + 3, 0.0f);
            a.velocity_ = glm::vec3(0);
        }
    }
    return true;
}

bool NavigationSystem::warp(NavMeshAgent& a, glm::vec3 position) {
    Impl& w = *impl_;
    Impl::AgentRec* r = w.recOf(a);
    if (!r || !w.mesh)
        return a.refuse("warp");
    glm::vec3 on;
    dtPolyRef ref =
        w.mesh->impl().nearest(position - up() * a.baseOffset, w.placementExtents(), on);
    if (!ref)
        return false;
    if (r->crowd < 0) {
        w.placeObject(*r, on);
        w.join(*r);
        return r->crowd >= 0;
    }
    dtCrowdAgent* ag = w.crowdAgent(*r);
    w.crowd->resetMoveTarget(r->crowd);
    ag->corridor.reset(ref, raw(on));
    ag->boundary.reset();
    std::copy(raw(on), raw(on) + 3, ag->npos);
    std::fill(ag->vel, ag->vel + 3, 0.0f);
    a.hasPath_ = false;
    a.arrived_ = false;
    a.velocity_ = glm::vec3(0);
    w.placeObject(*r, on);
    return true;
}

float NavigationSystem::Impl::pathLength(AgentRec& r) const {
    const NavMeshAgent& a = *r.agent;
    const dtCrowdAgent* ag = r.crowd >= 0 ? crowd->getAgent(r.crowd) : nullptr;
    if (!ag)
        return a.remaining_;
    glm::vec3 pos(ag->npos[0], ag->npos[1], ag->npos[2]);
    if (a.arrived_ || ag->targetState != DT_CROWDAGENT_TARGET_VALID)
        return glm::distance(pos, a.destination_);
    // Cheap and exact while the crowd steers for a corner of the planned path.
    if (ag->ncorners > 0) {
        glm::vec3 c0(ag->cornerVerts[0], ag->cornerVerts[1], ag->cornerVerts[2]);
        for (std::size_t k = r.next; k < r.corners.size(); ++k)
            if (glm::distance(r.corners[k], c0) < 0.01f) {
                r.next = k;
                return glm::distance(pos, c0) + r.beyond[k];
            }
    }
    // The way has changed (a shortcut, a replan): straighten the corridor again.
    const float* target = ag->corridor.getTarget();
    glm::vec3 end(target[0], target[1], target[2]);
    NavPath path = mesh->impl().straighten(pos, end, ag->corridor.getPath(),
                                           ag->corridor.getPathCount(), !ag->partial);
    keepCorners(r, path);
    return path.length;
}

float NavigationSystem::remainingDistance(const NavMeshAgent& a) const {
    Impl::AgentRec* r = impl_->recOf(a);
    if (!r)
        return a.remaining_;
    a.remaining_ = impl_->pathLength(*r);
    a.remainingFresh_ = true;
    return a.remaining_;
}

void NavigationSystem::Impl::checkArrival(AgentRec& r) {
    NavMeshAgent& a = *r.agent;
    dtCrowdAgent* ag = crowdAgent(r);
    if (!ag || !a.hasPath_ || a.arrived_)
        return;
    const float there = std::max(a.stoppingDistance, arriveDistance);
    glm::vec3 pos(ag->npos[0], ag->npos[1], ag->npos[2]);
    if (glm::distance(pos, a.destination_) > there) // the path is never shorter than this
        return;
    float left = a.remainingFresh_ ? a.remaining_ : pathLength(r);
    if (left > there)
        return;
    a.arrived_ = true;
    crowd->resetMoveTarget(r.crowd);
    std::fill(ag->vel, ag->vel + 3, 0.0f);
    std::fill(ag->nvel, ag->nvel + 3, 0.0f);
    std::fill(ag->dvel, ag->dvel + 3, 0.0f);
    a.velocity_ = glm::vec3(0);
    if (left > a.stoppingDistance) {
        // Within a hair of a destination it must reach exactly: step onto it.
        std::copy(raw(a.destination_), raw(a.destination_) + 3, ag->npos);
        ag->corridor.reset(ag->corridor.getFirstPoly(), ag->npos);
        placeObject(r, a.destination_);
        left = 0;
    }
    a.remaining_ = left;
    a.remainingFresh_ = true;
}

// ---------------------------------------------------------------- 5. the frame

// The object was moved by something else (carried by a parent, placed by game code):
// the agent goes where the object now stands.
void NavigationSystem::Impl::follow(AgentRec& r) {
    NavMeshAgent& a = *r.agent;
    Transform& t = a.transform();
    std::uint64_t v = t.version();
    if (v == r.version)
        return;
    r.version = v;
    dtCrowdAgent* ag = crowdAgent(r);
    glm::vec3 feet = t.position() - up() * a.baseOffset;
    if (glm::distance(feet, glm::vec3(ag->npos[0], ag->npos[1], ag->npos[2])) < 1e-4f)
        return;
    glm::vec3 on;
    dtPolyRef ref = mesh->impl().nearest(feet, placementExtents(), on);
    if (!ref) {
        leave(r); // off the mesh; it rejoins when it comes back
        a.velocity_ = glm::vec3(0);
        return;
    }
    const bool moving = a.hasPath_ && !a.arrived_;
    ag->corridor.reset(ref, raw(on));
    ag->boundary.reset();
    std::copy(raw(on), raw(on) + 3, ag->npos);
    if (moving)
        plan(r, a.destination_);
    else
        crowd->resetMoveTarget(r.crowd);
}

void NavigationSystem::Impl::turn(AgentRec& r, glm::vec3 velocity, float dt) {
    NavMeshAgent& a = *r.agent;
    glm::vec3 flat(velocity.x, 0, velocity.z);
    if (!a.updateRotation || glm::length(flat) < 0.05f)
        return;
    Transform& t = a.transform();
    glm::vec3 f = t.forward();
    float current = glm::length(glm::vec2(f.x, f.z)) > 1e-4f ? std::atan2(f.x, f.z) : 0.0f;
    float wanted = std::atan2(flat.x, flat.z);
    float diff = std::remainder(wanted - current, 2 * glm::pi<float>());
    float limit = glm::radians(std::max(a.angularSpeed, 0.0f)) * dt;
    float yaw = current + std::clamp(diff, -limit, limit);
    t.setRotation(glm::angleAxis(yaw, up()));
}

void NavigationSystem::advance(float dt, float) {
    Impl& w = *impl_;
    if (w.state != Impl::MeshState::Ready || dt <= 0)
        return;
    for (auto& rp : w.agents) {
        if (!rp)
            continue;
        Impl::AgentRec& r = *rp;
        NavMeshAgent& a = *r.agent;
        Rigidbody* rb = r.body.get();
        if (const std::size_t n = a.gameObject().components().size();
            !rb || n != r.componentCount) {
            rb = a.getComponent<Rigidbody>();
            r.body = rb;
            r.componentCount = n;
        }
        if (rb && !rb->isDriven())
            rb->setDriven(true);
        if (r.crowd < 0) {
            if (a.transform().version() != r.version)
                w.join(r); // moved: perhaps back onto the mesh
            continue;
        }
        w.follow(r);
        if (r.crowd < 0)
            continue;
        dtCrowdAgentParams p = w.paramsFor(a);
        if (p.radius != r.params.radius || p.height != r.params.height ||
            p.maxAcceleration != r.params.maxAcceleration || p.maxSpeed != r.params.maxSpeed) {
            r.params = p;
            w.crowd->updateAgentParameters(r.crowd, &r.params);
        }
    }
    w.active.resize(std::size_t(w.crowdCapacity));
    const std::span<dtCrowdAgent* const> active(
        w.active.data(), std::size_t(w.crowd->getActiveAgents(w.active.data(), w.crowdCapacity)));
    w.gate.before(active);
    w.crowd->update(dt, nullptr);
    w.gate.after();
    w.spacing.apply(active, *w.mesh->impl().query, *w.crowd->getFilter(0),
                    spacingRadiusFactor / avoidanceRadiusFactor);
    for (auto& rp : w.agents) {
        if (!rp || rp->crowd < 0)
            continue;
        Impl::AgentRec& r = *rp;
        NavMeshAgent& a = *r.agent;
        const dtCrowdAgent* ag = w.crowd->getAgent(r.crowd);
        glm::vec3 pos(ag->npos[0], ag->npos[1], ag->npos[2]);
        glm::vec3 vel(ag->vel[0], ag->vel[1], ag->vel[2]);
        a.velocity_ = a.stopped_ || a.arrived_ ? glm::vec3(0) : vel;
        a.remainingFresh_ = false;
        Transform& t = a.transform();
        glm::vec3 objectPos = pos + up() * a.baseOffset;
        if (t.position() != objectPos)
            t.setPosition(objectPos);
        w.turn(r, a.velocity_, dt);
        r.version = t.version();
        w.checkArrival(r);
    }
}

// ---------------------------------------------------------------- debug views

// Straightens the crowd's corridor afresh: the agent's own record (its kept corners, its
// remaining distance) stays as it is.
std::vector<glm::vec3> NavigationSystem::agentPath(const NavMeshAgent& a) const {
    const Impl::AgentRec* r = impl_->recOf(a);
    if (!r || r->crowd < 0 || !impl_->mesh || !a.hasPath_ || a.arrived_)
        return {};
    const dtCrowdAgent* ag = impl_->crowd->getAgent(r->crowd);
    if (!ag || ag->targetState != DT_CROWDAGENT_TARGET_VALID)
        return {};
    glm::vec3 pos(ag->npos[0], ag->npos[1], ag->npos[2]);
    const float* target = ag->corridor.getTarget();
    glm::vec3 end(target[0], target[1], target[2]);
    return impl_->mesh->impl()
        .straighten(pos, end, ag->corridor.getPath(), ag->corridor.getPathCount(), !ag->partial)
        .corners;
}

} // namespace engine
