// The match with a crowd of chasers, second by second: the real match scene with the
// crowd written into it (tools/gen_match_scene.py, at build time) played headless through
// the engine, beside the same crowd on Bullet and DetourCrowd alone: each chaser a capsule
// driven by its crowd agent along its way points, with its sensor sphere carried in front
// of it, the world stepped at the fixed rate and its manifolds scanned for touching pairs.
//
//   bench_match [--chasers 200|1000 | --scene FILE] [--seconds S] [--only engine|direct]
//
// Prints, for each second of the match, the mean frame time (wall clock, and this thread's
// processor time, which leaves out waits for a core on a busy machine), the worst frame and
// the resident memory of both, and the ratio of their means.
#include "engine/core/base/Log.hpp"
#include "engine/core/frame/Engine.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Scene.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/modules/Modules.hpp"
#include "engine/nav/NavigationSystem.hpp"
#include "engine/nav/detail/NavMeshImpl.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/services/PlayerPrefs.hpp"
#include "game/Register.hpp"

#include "bench/support/TouchingPairs.hpp"

#include <DetourCrowd.h>
#include <btBulletDynamicsCommon.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <time.h>
#include <unistd.h>
#include <vector>

using namespace engine;

namespace {

// One second of the table is framesPerSecond frames, so frameDt must stay its inverse. The direct
// side steps physics at fixedDt, 50 times a second, so about one frame in six runs no step.
constexpr float frameDt = 1.0f / 60.0f;
constexpr float fixedDt = 0.02f;
constexpr int framesPerSecond = 60;

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// This thread's processor time, which a busy machine's waits for a core leave out.
double cpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) * 1e-6;
}

// The second field of statm is the resident page count: 25,600 pages of 4096 bytes are 100 MB. An
// unreadable file gives 0 and does not stop the run.
double residentMb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The pair counts stay 0 on the direct side, which hands record() no PhysicsWorld to ask.
struct Second {
    double meanMs = 0, worstMs = 0, residentMb = 0;
    double cpuMs = 0;                          // mean processor time of a frame
    std::size_t overlapping = 0, touching = 0; // physics pairs at the second's end
};

// A non-empty error means the run stopped before its first second. A side that was not asked for
// keeps the defaults, so its empty error passes main's check.
struct Profile {
    const char* name = "";
    std::size_t logLines = 0; // lines the engine logged (kept in memory)
    std::string firstLog;
    double loadMs = 0, bakeMs = 0;
    std::vector<Second> seconds;
    std::string error;
};

// The chaser count only picks the file name here; a given path is read whatever the count says. A
// missing file comes back as a null document, which is not "discarded", so the caller has to look
// at error as well.
nlohmann::json readScene(std::string path, int chasers, std::string& error) {
    if (path.empty())
        path = std::string(BENCH_MATCH_SCENES) + "/match_" + std::to_string(chasers) + ".json";
    std::ifstream in(path);
    if (!in) {
        error = "no scene " + path + " (built with bench_match)";
        return {};
    }
    // With exceptions off, malformed text gives a discarded value, which main tests for.
    return nlohmann::json::parse(in, nullptr, false);
}

// Both sides load the scene through this same set-up, so the direct world copies its scenery and
// way points from what the engine side plays. Modules and game types go in before the caller loads
// a scene.
std::unique_ptr<Engine> makeEngine() {
    EngineSettings settings;
    settings.assetsDir = FUSETAG_SOURCE_ASSETS;
    settings.echoLog = false;
    settings.fixedFrameTime = true;
    auto e = std::make_unique<Engine>(std::move(settings));
    e->loadBuildList();
    installModules(*e, ModuleOptions{});
    game::registerTypes();
    PlayerPrefs::setInt("tutorial", 1); // past the guided first match
    return e;
}

// Runs frame() 60 times per second of match and appends one Second for each. Only the call itself
// is inside the wall clock; memory and pair counts are read after the last frame of the second, so
// their cost stays out of the means.
template <class Frame>
void record(Profile& p, int seconds, Frame&& frame, const PhysicsWorld* world = nullptr) {
    for (int s = 0; s < seconds; ++s) {
        Second sec;
        double total = 0;
        // Read once per second and divided by the frames, so unlike the wall figure it takes in
        // the few clock calls between frames.
        const double cpuStart = cpuMs();
        for (int f = 0; f < framesPerSecond; ++f) {
            auto t = Clock::now();
            frame();
            double ms = msSince(t);
            total += ms;
            sec.worstMs = std::max(sec.worstMs, ms);
        }
        sec.meanMs = total / framesPerSecond;
        sec.cpuMs = (cpuMs() - cpuStart) / framesPerSecond;
        sec.residentMb = residentMb();
        if (world) {
            sec.overlapping = world->overlappingPairCount();
            sec.touching = world->touchingPairCount();
        }
        p.seconds.push_back(sec);
        // Progress goes to stderr, leaving stdout to the final table.
        std::fprintf(stderr,
                     "  %s second %d: %.2f ms mean (%.2f ms of processor time), %.2f ms worst, "
                     "%.0f MB, %zu pairs overlapping, %zu touching\n",
                     p.name, s + 1, sec.meanMs, sec.cpuMs, sec.worstMs, sec.residentMb,
                     sec.overlapping, sec.touching);
    }
}

// ---------------------------------------------------------------- through the engine

Profile engineMatch(const nlohmann::json& scene, int seconds) {
    Profile p;
    p.name = "engine";
    auto engine = makeEngine();
    auto t = Clock::now();
    if (std::string err = engine->loadSceneFromJson(scene, "match"); !err.empty()) {
        p.error = err;
        return p;
    }
    p.loadMs = msSince(t);
    t = Clock::now();
    // Timed apart from the load. The direct side makes no such call and takes the mesh as the load
    // left it.
    engine->subsystem<NavigationSystem>()->bake(engine->activeScene());
    p.bakeMs = msSince(t);
    record(
        p, seconds, [&] { engine->runFrame(); }, engine->subsystem<PhysicsWorld>());
    // Read after the last frame, so lines from the load and from play both count. print() shows
    // the first one as a hint that the run was not a quiet one.
    p.logLines = Log::lines().size();
    if (!Log::lines().empty())
        p.firstLog = Log::lines().front().text;
    return p;
}

// ---------------------------------------------------------------- Bullet and DetourCrowd alone

struct DirectMatch {
    // Declared first so that it is destroyed last: the crowd walks on a mesh this engine owns. It
    // is never run frame by frame, but its memory is part of the direct side's figure.
    std::unique_ptr<Engine> source; // the loaded scene: geometry, way points and the baked mesh
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> objects;
    btCapsuleShape capsule{0.5f, 1.0f};
    btSphereShape sensorShape{0.9f};
    dtCrowd* crowd = nullptr;

    // The two bodies are borrowed from objects. An agent of -1 means the crowd had no room, and
    // frame() then leaves the chaser alone.
    struct Chaser {
        btRigidBody* body = nullptr;
        btRigidBody* sensor = nullptr;
        int agent = -1;
        std::vector<glm::vec3> points;
        std::size_t next = 0;
        glm::vec3 facing{0, 0, 1};
    };
    std::vector<Chaser> chasers;
    float accumulator = 0;
    int touching = 0;

    // Scenery meets everything; chasers meet scenery and chasers; sensors meet scenery only.
    static constexpr int scenery = 1, character = 2, sensor = 4;

    // Members die in reverse order, so the bodies would go before the world that still lists them;
    // taking them out first prevents that. The crowd is freed here while source and its mesh are
    // still alive.
    ~DirectMatch() {
        for (auto& o : objects)
            world.removeRigidBody(o.get());
        if (crowd)
            dtFreeCrowd(crowd);
    }

    // Takes ownership and returns a borrowed pointer, which stays good when the vector grows
    // because only the owning pointers move. Bodies added here are the ones the destructor
    // removes.
    btRigidBody* add(std::unique_ptr<btRigidBody> o, int group, int mask) {
        world.addRigidBody(o.get(), group, mask);
        objects.push_back(std::move(o));
        return objects.back().get();
    }

    // Returns an empty string on success. frame() may be called only after that, since an early
    // return leaves crowd null.
    std::string setUp(const nlohmann::json& scene) {
        source = makeEngine();
        if (std::string err = source->loadSceneFromJson(scene, "match"); !err.empty())
            return err;
        world.setGravity(btVector3(0, -9.81f, 0));
        Scene& s = source->activeScene();
        // Scenery: every collider not on a chaser.
        source->forEachObject([&](GameObject& o) {
            if (!o.activeInHierarchy())
                return;
            // Walks up to the root, so a collider on a child of a chaser is left out too; chasers
            // get their own bodies below.
            for (Transform* t = &o.transform(); t; t = t->parent())
                if (t->gameObject().name().rfind("Chaser", 0) == 0)
                    return;
            for (Collider* c : o.getComponents<Collider>()) {
                ColliderShape sh = c->shape();
                // Mirrored objects have negative scale, which would give negative extents.
                glm::vec3 sc = glm::abs(o.transform().lossyScale());
                std::unique_ptr<btCollisionShape> shape;
                // Bullet wants half extents: a box of size 2 x 1 x 4 at scale 1 becomes 1, 0.5, 2.
                // A sphere takes its largest axis scale, and colliders of other kinds are skipped.
                if (sh.kind == ColliderShape::Kind::Box)
                    shape = std::make_unique<btBoxShape>(
                        btVector3(sh.size.x * sc.x, sh.size.y * sc.y, sh.size.z * sc.z) * 0.5f);
                else if (sh.kind == ColliderShape::Kind::Sphere)
                    shape =
                        std::make_unique<btSphereShape>(sh.radius * std::max({sc.x, sc.y, sc.z}));
                else
                    continue;
                glm::vec3 at = o.transform().position() + sh.center * sc;
                glm::quat q = o.transform().rotation();
                // Mass 0 makes the body static.
                btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, shape.get());
                info.m_startWorldTransform =
                    btTransform(btQuaternion(q.x, q.y, q.z, q.w), btVector3(at.x, at.y, at.z));
                auto body = std::make_unique<btRigidBody>(info);
                // Triggers still produce contacts for the scan to find, but push nothing.
                if (c->isTrigger)
                    body->setCollisionFlags(body->getCollisionFlags() |
                                            btCollisionObject::CF_NO_CONTACT_RESPONSE);
                // Bullet pairs two bodies only when each one's mask holds the other's group, so
                // scenery is never tested against scenery.
                add(std::move(body), scenery, character | sensor);
                // The body keeps a plain pointer to its shape, so the shape has to live as long.
                // Moving the owner does not change its address.
                shapes.push_back(std::move(shape));
            }
        });

        const NavMesh* mesh = source->subsystem<NavigationSystem>()->navMesh();
        if (!mesh)
            return "the scene baked no navigation mesh";
        // Chasers are read from the document rather than from the loaded objects; the pointers
        // hold because the scene is not changed during set-up.
        std::vector<const nlohmann::json*> crowdDocs;
        for (const auto& o : scene["objects"])
            if (o.value("prefab", "") == "chaser" && o.value("name", "").rfind("Chaser", 0) == 0)
                crowdDocs.push_back(&o);
        crowd = dtAllocCrowd();
        // The largest agent radius, 2, also sets how far the crowd's own query extents reach,
        // which target() uses to find the mesh near a way point.
        crowd->init(int(crowdDocs.size()) * 2, 2, mesh->impl().mesh);
        // Copies slot 0, changes four fields and puts it back, so the others keep Detour's
        // defaults. Agents use this slot because their zeroed parameters select type 0.
        dtObstacleAvoidanceParams avoid = *crowd->getObstacleAvoidanceParams(0);
        avoid.velBias = 0.5f;
        avoid.adaptiveDivs = 5;
        avoid.adaptiveRings = 2;
        avoid.adaptiveDepth = 2;
        crowd->setObstacleAvoidanceParams(0, &avoid);
        dtCrowdAgentParams p{};
        p.radius = 0.45f * 0.6f; // the prefab's agent radius, as the engine scales it
        p.height = 2;
        p.maxAcceleration = 12;
        p.maxSpeed = 3.5f;
        // Ranges follow from the radius: 0.27 gives 3.24 for neighbours and 8.1 for path
        // shortcuts.
        p.collisionQueryRange = p.radius * 12;
        p.pathOptimizationRange = p.radius * 30;
        p.separationWeight = 2;
        p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                        DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
        btVector3 inertia(0, 0, 0);
        for (const nlohmann::json* doc : crowdDocs) {
            Chaser c;
            const auto& pos = (*doc)["position"];
            glm::vec3 at(pos[0].get<float>(), pos[1].get<float>(), pos[2].get<float>());
            // Each chaser's entry must hold this path of keys, since a const document cannot
            // supply a missing one. Names that match no object in the scene are dropped.
            for (const auto& name : (*doc)["overrides"]["match.EnemyController"]["wanderingPoints"])
                if (GameObject* w = s.findPath(name.get<std::string>()))
                    c.points.push_back(w->transform().position());
            if (c.points.size() > 1)
                c.points.pop_back(); // the spare point is never walked to
            btRigidBody::btRigidBodyConstructionInfo bi(50, nullptr, &capsule, inertia);
            bi.m_startWorldTransform.setOrigin(btVector3(at.x, at.y, at.z));
            auto body = std::make_unique<btRigidBody>(bi);
            // No turning, so contacts cannot tip the capsule over.
            body->setAngularFactor(0);
            // frame() sets the velocity directly, which does not wake a sleeping body.
            body->setActivationState(DISABLE_DEACTIVATION);
            c.body = add(std::move(body), character, scenery | character);
            btRigidBody::btRigidBodyConstructionInfo si(0, nullptr, &sensorShape);
            auto sensorBody = std::make_unique<btRigidBody>(si);
            sensorBody->setCollisionFlags(sensorBody->getCollisionFlags() |
                                          btCollisionObject::CF_KINEMATIC_OBJECT |
                                          btCollisionObject::CF_NO_CONTACT_RESPONSE);
            // Bullet skips a pair when neither body is active, and static scenery is not, so a
            // sleeping sensor would stop touching walls.
            sensorBody->setActivationState(DISABLE_DEACTIVATION);
            c.sensor = add(std::move(sensorBody), sensor, scenery);
            glm::vec3 feet;
            // The agent starts from the mesh point found near the chaser's position, not from the
            // position itself.
            mesh->impl().nearest(at, {2, 4, 2}, feet);
            c.agent = crowd->addAgent(&feet.x, &p);
            chasers.push_back(std::move(c));
            // c has been moved from, so the stored chaser is the one to use.
            target(chasers.back());
        }
        return {};
    }

    // Sends the agent to its current way point, first snapped to the mesh because the crowd needs
    // a polygon to aim for. If none is near, ref stays 0 and Detour refuses the request.
    void target(Chaser& c) {
        if (c.points.empty() || c.agent < 0)
            return;
        glm::vec3 where = c.points[c.next], on;
        dtPolyRef ref = 0;
        crowd->getNavMeshQuery()->findNearestPoly(&where.x, crowd->getQueryHalfExtents(),
                                                  crowd->getFilter(0), &ref, &on.x);
        crowd->requestMoveTarget(c.agent, ref, &on.x);
    }

    // Steers first, then hands the velocities to the bodies, then steps physics, so a step acts on
    // this frame's steering. Nothing feeds the body's position back to its agent.
    void frame() {
        crowd->update(frameDt, nullptr);
        for (Chaser& c : chasers) {
            if (c.agent < 0)
                continue;
            const dtCrowdAgent* ag = crowd->getAgent(c.agent);
            btVector3 v = c.body->getLinearVelocity();
            // The vertical speed stays the body's own, or gravity would be wiped out every frame.
            c.body->setLinearVelocity(btVector3(ag->vel[0], v.y(), ag->vel[2]));
            glm::vec2 flat(ag->vel[0], ag->vel[2]);
            // Nearly still agents keep their last facing; normalizing a zero vector would give
            // NaN.
            if (glm::length(flat) > 0.1f)
                c.facing = glm::normalize(glm::vec3(flat.x, 0, flat.y));
            // Arrival is judged by the agent's place on the mesh, ignoring height. With three
            // points next runs 0, 1, 2, 0.
            if (!c.points.empty() &&
                glm::distance(glm::vec2(ag->npos[0], ag->npos[2]),
                              glm::vec2(c.points[c.next].x, c.points[c.next].z)) <= 0.5f) {
                c.next = (c.next + 1) % c.points.size();
                target(c);
            }
        }
        // Left-over time carries on: after one frame 0.0167 is short of a step, after two 0.0333
        // allows one and leaves 0.0133.
        for (accumulator += frameDt; accumulator >= fixedDt; accumulator -= fixedDt) {
            for (Chaser& c : chasers) {
                btTransform pose = c.body->getWorldTransform();
                // Placed before each step so that the step's collision pass sees the sensor 0.6
                // ahead of where the body now is.
                pose.setOrigin(pose.getOrigin() +
                               btVector3(c.facing.x, c.facing.y, c.facing.z) * 0.6f);
                c.sensor->setWorldTransform(pose);
            }
            // With 0 substeps Bullet advances once by exactly fixedDt and leaves its own time
            // accumulator out of it.
            world.stepSimulation(fixedDt, 0);
            // Scanned every step so that its cost is part of the frame time; each scan replaces
            // the last count.
            touching = benchsupport::touchingPairs(dispatcher);
        }
    }
};

Profile directMatch(const nlohmann::json& scene, int seconds) {
    Profile p;
    p.name = "direct";
    // Started before the engine is made, so this set-up time covers engine, scene load and
    // copying. engineMatch starts its clock only once its engine exists.
    auto t = Clock::now();
    DirectMatch m;
    if (std::string err = m.setUp(scene); !err.empty()) {
        p.error = err;
        return p;
    }
    p.loadMs = msSince(t);
    record(p, seconds, [&] { m.frame(); });
    return p;
}

// A null profile is a side that was not run: its columns are left blank.
void print(int chasers, const Profile* e, const Profile* d) {
    std::printf("match with %d chasers\n", chasers);
    if (e && e->logLines)
        std::printf("engine: %zu log lines, the first: %s\n", e->logLines, e->firstLog.c_str());
    if (e)
        std::printf(
            "engine: scene load %.1f ms (its navigation mesh, baked or from the cache, %.1f ms)\n",
            e->loadMs, e->bakeMs);
    if (d)
        std::printf("direct: set-up %.1f ms\n", d->loadMs);
    std::printf("%6s | %12s %9s %12s %9s | %12s %9s %12s %9s | %6s\n", "second", "engine mean",
                "cpu", "worst", "memory", "direct mean", "cpu", "worst", "memory", "ratio");
    const std::size_t n = std::max(e ? e->seconds.size() : 0, d ? d->seconds.size() : 0);
    for (std::size_t i = 0; i < n; ++i) {
        auto col = [&](const Profile* p) {
            if (!p || i >= p->seconds.size())
                return std::string(48, ' ');
            char buf[80];
            std::snprintf(buf, sizeof buf, "%9.2f ms %6.2f ms %9.2f ms %6.0f MB",
                          p->seconds[i].meanMs, p->seconds[i].cpuMs, p->seconds[i].worstMs,
                          p->seconds[i].residentMb);
            return std::string(buf);
        };
        // Engine mean over direct mean, so 6 ms against 4 ms prints 1.50. 0 stands for no
        // comparison.
        double ratio =
            e && d && i < e->seconds.size() && i < d->seconds.size() && d->seconds[i].meanMs > 0
                ? e->seconds[i].meanMs / d->seconds[i].meanMs
                : 0;
        std::printf("%6zu | %s | %s | %6.2f\n", i + 1, col(e).c_str(), col(d).c_str(), ratio);
    }
}

} // namespace

int main(int argc, char** argv) {
    int chasers = 200, seconds = 60;
    std::string only, file;
    for (int i = 1; i < argc; ++i) {
        const std::string opt = argv[i];
        if (opt.rfind("--benchmark_", 0) == 0)
            continue; // what scripts/bench gives every benchmark program
        const bool known =
            opt == "--chasers" || opt == "--seconds" || opt == "--scene" || opt == "--only";
        // Each known option takes the next argument as its value, so one at the end of the line is
        // an error.
        if (!known || i + 1 >= argc) {
            std::fprintf(stderr, "bench_match: %s %s\n", opt.c_str(),
                         known ? "needs a value" : "is not an option");
            return 2;
        }
        const char* value = argv[++i];
        if (opt == "--chasers")
            chasers = std::atoi(value);
        else if (opt == "--seconds")
            seconds = std::atoi(value);
        else if (opt == "--scene")
            file = value;
        else
            only = value;
    }
    // atoi gives 0 for text that is not a number, so this catches that as well.
    if (chasers < 1 || seconds < 1 || (!only.empty() && only != "engine" && only != "direct")) {
        std::fprintf(stderr, "bench_match: --chasers and --seconds take a count of 1 or more, "
                             "--only engine or direct\n");
        return 2;
    }
    std::string error;
    nlohmann::json scene = readScene(file, chasers, error);
    if (!error.empty() || scene.is_discarded()) {
        std::fprintf(stderr, "bench_match: %s\n", error.empty() ? "bad scene" : error.c_str());
        return 1;
    }
    Profile e, d;
    // The sides run one after the other in one process, and the engine side's engine is gone
    // before the direct side starts. Memory it did not give back to the system still counts in the
    // direct figure; --only gives each side a process of its own.
    if (only != "direct")
        e = engineMatch(scene, seconds);
    if (only != "engine")
        d = directMatch(scene, seconds);
    // One failed side ends the program with no table, even if the other finished.
    for (const Profile* p : {&e, &d})
        if (!p->error.empty()) {
            std::fprintf(stderr, "bench_match: %s\n", p->error.c_str());
            return 1;
        }
    print(chasers, only == "direct" ? nullptr : &e, only == "engine" ? nullptr : &d);
    return 0;
}
