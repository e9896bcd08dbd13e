// Cost of one fixed step with 1,000 bodies resting on a floor: through the engine (sync
// from the components and Transforms, the Bullet step, write-back, contact tracking and
// reports) beside the same world driven directly on Bullet (step, pose and velocity
// read-back, and a scan of the contact manifolds for touching pairs). Then a crowd of
// 1,000 kinematic trigger spheres moved every step, each overlapping its neighbours (the
// chasers' sensors bunched together): trigger pairs entering, staying and leaving.
#include "engine/core/frame/Engine.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Scene.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/modules/Modules.hpp"
#include "engine/physics/PhysicsWorld.hpp"

#include "bench/support/TouchingPairs.hpp"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Times a physics step in two ways on matching worlds: the engine loads a scene written as JSON
// text, and a struct builds the same layout straight on Bullet. Both take their positions from one
// shared function per workload, so the layouts cannot drift apart. In each benchmark the setup and
// some untimed steps come before the timed loop, and the touching-pair count is published
// afterwards as a check that both sides did comparable work.
constexpr int bodies = 1000;
constexpr int columns = 40; // 40 × 25 boxes, 1.5 apart, on a 70 × 70 floor
constexpr float spacing = 1.5f;
constexpr float dt = 0.02f;

// Grid centred near the origin, filled along x first. Box 0 is at (-30, 0.5, -18) and box 999,
// column 39 of row 24, at (28.5, 0.5, 18), inside the floor's ±35. At y 0.5 a unit box rests
// exactly on the floor's top at 0, and the 0.5 gaps keep boxes off each other.
glm::vec3 slot(int i) {
    return {(float(i % columns) - columns / 2) * spacing, 0.5f,
            (float(i / columns) - 12.0f) * spacing};
}

std::string scene() {
    std::string s = R"({"objects": [{"name": "Floor", "position": [0, -0.5, 0],
        "scale": [70, 1, 70], "components": [{"type": "BoxCollider"}]})";
    for (int i = 0; i < bodies; ++i) {
        glm::vec3 p = slot(i);
        s += R"(, {"name": "B)" + std::to_string(i) + R"(", "position": [)" + std::to_string(p.x) +
             ", " + std::to_string(p.y) + ", " + std::to_string(p.z) +
             R"(], "components": [{"type": "Rigidbody"}, {"type": "BoxCollider"}]})";
    }
    return s + "]}";
}

// The error return must come before the timed loop, since a skipped benchmark may not go on to
// measure.
void EngineFixedStep(benchmark::State& state) {
    EngineSettings settings;
    settings.echoLog = false;
    Engine engine(std::move(settings));
    installModules(engine, ModuleOptions{});
    if (auto err = engine.loadSceneFromJson(nlohmann::json::parse(scene())); !err.empty()) {
        state.SkipWithError(err.c_str());
        return;
    }
    auto* world = engine.subsystem<PhysicsWorld>();
    // 60 steps of 0.02 are 1.2 simulated seconds, left out of the timing.
    for (int i = 0; i < 60; ++i) // settle
        world->fixedStep(dt);
    for (auto _ : state)
        world->fixedStep(dt);
    state.counters["touching"] = double(world->touchingPairCount());
}

using benchsupport::touchingPairs;

// Member order matters: the world holds pointers to the four objects declared before it, so they
// are built first and destroyed last.
struct DirectWorld {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    // Bullet takes half extents, so 35, 0.5, 35 is the 70 × 1 × 70 floor of the JSON scene.
    btBoxShape floorShape{btVector3(35, 0.5f, 35)};
    btBoxShape boxShape{btVector3(0.5f, 0.5f, 0.5f)};
    std::unique_ptr<btRigidBody> floor;
    std::vector<std::unique_ptr<btRigidBody>> boxes;
    std::vector<btTransform> poses;
    std::vector<btVector3> velocities;

    DirectWorld() {
        world.setGravity(btVector3(0, -9.81f, 0));
        // Zero mass makes the body static. With no motion state, the start transform in the
        // construction info places it.
        btRigidBody::btRigidBodyConstructionInfo fi(0, nullptr, &floorShape);
        fi.m_startWorldTransform.setOrigin(btVector3(0, -0.5f, 0));
        floor = std::make_unique<btRigidBody>(fi);
        world.addRigidBody(floor.get());
        btVector3 inertia;
        // Without this the inertia would stay zero, which Bullet treats as a body that cannot
        // rotate. A unit box of mass 1 gets 1/6 about each axis.
        boxShape.calculateLocalInertia(1, inertia);
        for (int i = 0; i < bodies; ++i) {
            btRigidBody::btRigidBodyConstructionInfo bi(1, nullptr, &boxShape, inertia);
            glm::vec3 p = slot(i);
            bi.m_startWorldTransform.setOrigin(btVector3(p.x, p.y, p.z));
            bi.m_friction = 0.6f;
            auto b = std::make_unique<btRigidBody>(bi);
            // Otherwise the resting boxes would fall asleep during the timed loop and the step
            // would grow cheaper as it ran.
            b->setActivationState(DISABLE_DEACTIVATION); // the engine keeps bodies awake too
            world.addRigidBody(b.get());
            boxes.push_back(std::move(b));
        }
        poses.resize(bodies);
        velocities.resize(bodies);
    }
    // The bodies are declared after the world and so die before it; they must leave it first, or
    // its destructor would reach freed bodies.
    ~DirectWorld() {
        for (auto& b : boxes)
            world.removeRigidBody(b.get());
        world.removeRigidBody(floor.get());
    }
    int step() {
        // Zero substeps makes Bullet take one step of exactly dt. By default it would cut time
        // into 1/60 s pieces, and 0.02 s is 1.2 of those, so some calls would do two steps and
        // others one.
        world.stepSimulation(dt, 0);
        for (int i = 0; i < bodies; ++i) {
            poses[std::size_t(i)] = boxes[std::size_t(i)]->getWorldTransform();
            velocities[std::size_t(i)] = boxes[std::size_t(i)]->getLinearVelocity();
        }
        return touchingPairs(dispatcher);
    }
};

void DirectBulletStep(benchmark::State& state) {
    DirectWorld w;
    for (int i = 0; i < 60; ++i)
        w.step();
    int touching = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(touching = w.step());
    state.counters["touching"] = touching;
}

// ---------------------------------------------------------------- a crowd of sensors

constexpr int sensors = 1000;
constexpr float sensorRadius = 0.9f;
constexpr float sensorSpacing = 1.2f; // overlapping each neighbour in a 40 x 25 grid

// Sway is along x only, at most 0.5 either way. Spheres overlap below 1.8 between centres: next
// neighbours in a row or column stay within that, while diagonal ones, about 1.7 apart at rest,
// drift in and out.
glm::vec3 sensorAt(int i, int step) {
    // Each sways across its place at its own phase, so pairs come and go every step.
    float sway = 0.5f * std::sin(float(step) * 0.1f + float(i) * 0.7f);
    return {(float(i % columns) - columns / 2) * sensorSpacing + sway, 1,
            (float(i / columns) - 12.0f) * sensorSpacing};
}

std::string sensorScene() {
    std::string s = R"({"objects": [)";
    for (int i = 0; i < sensors; ++i) {
        glm::vec3 p = sensorAt(i, 0);
        // The first object has no leading comma, as no floor comes before it. The radius is
        // written out in the text below and must be kept equal to sensorRadius, which the direct
        // version uses.
        s += std::string(i ? ", " : "") + R"({"name": "S)" + std::to_string(i) +
             R"(", "position": [)" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " +
             std::to_string(p.z) +
             R"(], "components": [{"type": "Rigidbody", "isKinematic": true, "useGravity": false},
                {"type": "SphereCollider", "isTrigger": true, "radius": 0.9}]})";
    }
    return s + "]}";
}

void EngineSensorCrowd(benchmark::State& state) {
    EngineSettings settings;
    settings.echoLog = false;
    Engine engine(std::move(settings));
    installModules(engine, ModuleOptions{});
    if (auto err = engine.loadSceneFromJson(nlohmann::json::parse(sensorScene())); !err.empty()) {
        state.SkipWithError(err.c_str());
        return;
    }
    auto* world = engine.subsystem<PhysicsWorld>();
    // Looked up once, so that searching by name stays out of the timed loop.
    std::vector<Transform*> moved;
    for (int i = 0; i < sensors; ++i)
        moved.push_back(&engine.activeScene().findPath("S" + std::to_string(i))->transform());
    int step = 0;
    auto advance = [&] {
        // Step 0 is the layout the scene was loaded with, so counting up first makes even the
        // first call move the spheres.
        ++step;
        for (int i = 0; i < sensors; ++i)
            moved[std::size_t(i)]->setPosition(sensorAt(i, step));
        world->fixedStep(dt);
    };
    for (int i = 0; i < 10; ++i)
        advance();
    for (auto _ : state)
        advance();
    // The count of the last step only. It varies with the sway, so runs of different iteration
    // counts can end on different numbers.
    state.counters["touching"] = double(world->touchingPairCount());
}

struct DirectSensors {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btSphereShape shape{sensorRadius};
    std::vector<std::unique_ptr<btRigidBody>> objects;
    int step = 0;

    DirectSensors() {
        for (int i = 0; i < sensors; ++i) {
            btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, &shape);
            glm::vec3 p = sensorAt(i, 0);
            info.m_startWorldTransform.setOrigin(btVector3(p.x, p.y, p.z));
            auto o = std::make_unique<btRigidBody>(info);
            // No contact response still lets Bullet find the overlaps but stops it pushing the
            // bodies apart, as with a trigger.
            o->setCollisionFlags(o->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT |
                                 btCollisionObject::CF_NO_CONTACT_RESPONSE);
            // Must come before adding to the world: zero mass flags the body static, and adding a
            // static body puts it to sleep unless this state is set. Bullet skips pairs in which
            // both bodies sleep, so nothing would touch.
            o->setActivationState(DISABLE_DEACTIVATION);
            // By default static and kinematic bodies get a mask that leaves out their own group;
            // group 1 with mask 1 lets the sensors pair.
            world.addRigidBody(o.get(), 1, 1); // kinematic objects meet only when asked to
            objects.push_back(std::move(o));
        }
    }
    ~DirectSensors() {
        for (auto& o : objects)
            world.removeRigidBody(o.get());
    }
    // Poses are written before the step, so the pairs counted belong to the positions just set.
    int advance() {
        ++step;
        for (int i = 0; i < sensors; ++i) {
            glm::vec3 p = sensorAt(i, step);
            btTransform t = btTransform::getIdentity();
            t.setOrigin(btVector3(p.x, p.y, p.z));
            objects[std::size_t(i)]->setWorldTransform(t);
        }
        world.stepSimulation(dt, 0);
        return touchingPairs(dispatcher);
    }
};

void DirectSensorCrowd(benchmark::State& state) {
    DirectSensors w;
    for (int i = 0; i < 10; ++i)
        w.advance();
    int touching = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(touching = w.advance());
    state.counters["touching"] = touching;
}

} // namespace

// Benchmarks run in the order registered, which puts each engine result next to its direct
// counterpart.
BENCHMARK(EngineFixedStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(DirectBulletStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(EngineSensorCrowd)->Unit(benchmark::kMicrosecond);
BENCHMARK(DirectSensorCrowd)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
