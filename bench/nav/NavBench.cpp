// Cost of one frame of 200 agents walking to and fro across an arena with pillars:
// through the engine (the navigation system's advance: following Transform moves, the
// crowd step, moving and turning the objects, arrivals; new destinations set through
// NavMeshAgent) beside the same crowd driven directly on DetourCrowd (the step, reading
// positions back, arrivals, new move targets), on the same baked mesh; and the engine's
// crowd in a chase, every destination moved every frame.
#include "engine/core/frame/Engine.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Scene.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/modules/Modules.hpp"
#include "engine/nav/NavMeshAgent.hpp"
#include "engine/nav/NavigationSystem.hpp"
#include "engine/nav/detail/NavMeshImpl.hpp"

#include <DetourCrowd.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace engine;

namespace {

constexpr int agents = 200;
constexpr float dt = 1.0f / 60.0f;

// Two ends of each agent's beat: across the arena and back.
struct Beat {
    glm::vec3 a, b;
};

std::vector<Beat> beats() {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> across(-22, 22);
    std::vector<Beat> out;
    for (int i = 0; i < agents; ++i)
        out.push_back({{-24, 0, across(rng)}, {24, 0, across(rng)}});
    return out;
}

std::string scene(const std::vector<Beat>& b) {
    std::string s = R"({"objects": [{"name": "Arena", "static": true, "children": [
        {"name": "Floor", "position": [0, -0.5, 0], "scale": [60, 1, 60],
         "components": [{"type": "BoxCollider"}]})";
    for (int x = -2; x <= 2; ++x)
        for (int z = -2; z <= 2; ++z)
            s += R"(, {"name": "Pillar", "position": [)" + std::to_string(x * 9) + ", 1, " +
                 std::to_string(z * 9) +
                 R"(], "scale": [2, 2, 2], "components": [{"type": "BoxCollider"}]})";
    s += "]}";
    for (int i = 0; i < agents; ++i)
        s += R"(, {"name": "Agent)" + std::to_string(i) + R"(", "position": [)" +
             std::to_string(b[std::size_t(i)].a.x) + ", 0, " +
             std::to_string(b[std::size_t(i)].a.z) +
             R"(], "components": [{"type": "NavMeshAgent"}]})";
    return s + "]}";
}

struct EngineSetup {
    std::unique_ptr<Engine> engine;
    NavigationSystem* nav = nullptr;
    std::vector<NavMeshAgent*> list;
    std::vector<Beat> beat = beats();
    std::vector<bool> outbound;
    std::string error;

    EngineSetup() {
        EngineSettings settings;
        settings.echoLog = false;
        engine = std::make_unique<Engine>(std::move(settings));
        installModules(*engine, ModuleOptions{});
        error = engine->loadSceneFromJson(nlohmann::json::parse(scene(beat)));
        nav = engine->subsystem<NavigationSystem>();
        for (int i = 0; i < agents; ++i) {
            auto* o = engine->activeScene().findPath("Agent" + std::to_string(i));
            list.push_back(o->getComponent<NavMeshAgent>());
            list.back()->setDestination(beat[std::size_t(i)].b);
            outbound.push_back(true);
        }
    }
    void frame() {
        nav->advance(dt, dt);
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i]->remainingDistance() <= list[i]->stoppingDistance) {
                outbound[i] = !outbound[i];
                list[i]->setDestination(outbound[i] ? beat[i].b : beat[i].a);
            }
    }
};

void EngineFrame(benchmark::State& state) {
    EngineSetup s;
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    for (int i = 0; i < 120; ++i)
        s.frame();
    for (auto _ : state)
        s.frame();
}

// The chase: every agent sent each frame after its own quarry, which runs round a circle
// of the arena, and its remaining distance read, as the match's bomb carriers do.
void EngineChaseFrame(benchmark::State& state) {
    EngineSetup s;
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    float t = 0;
    auto frame = [&] {
        t += dt;
        for (std::size_t i = 0; i < s.list.size(); ++i) {
            const float a = t * 0.2f + float(i) * 0.031f;
            s.list[i]->setDestination({std::cos(a) * 20, 0, std::sin(a) * 20});
            benchmark::DoNotOptimize(s.list[i]->remainingDistance());
        }
        s.nav->advance(dt, dt);
    };
    for (int i = 0; i < 120; ++i)
        frame();
    for (auto _ : state)
        frame();
}

// The same crowd on DetourCrowd alone, with the engine's agent settings.
struct DirectSetup {
    EngineSetup meshSource; // only for the baked mesh
    dtCrowd* crowd = dtAllocCrowd();
    std::vector<int> ids;
    std::vector<glm::vec3> positions;
    std::vector<Beat> beat = beats();
    std::vector<bool> outbound;

    DirectSetup() {
        const NavMesh::Impl& mesh = meshSource.nav->navMesh()->impl();
        crowd->init(64, 2, mesh.mesh);
        dtObstacleAvoidanceParams avoid = *crowd->getObstacleAvoidanceParams(0);
        avoid.velBias = 0.5f;
        avoid.adaptiveDivs = 5;
        avoid.adaptiveRings = 2;
        avoid.adaptiveDepth = 2;
        crowd->setObstacleAvoidanceParams(0, &avoid);
        // The engine's crowd has grown to hold them all; start this one big enough.
        dtFreeCrowd(crowd);
        crowd = dtAllocCrowd();
        crowd->init(agents * 2, 2, mesh.mesh);
        crowd->setObstacleAvoidanceParams(0, &avoid);
        dtCrowdAgentParams p{};
        p.radius = 0.3f;
        p.height = 2;
        p.maxAcceleration = 8;
        p.maxSpeed = 3.5f;
        p.collisionQueryRange = p.radius * 12;
        p.pathOptimizationRange = p.radius * 30;
        p.separationWeight = 2;
        p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                        DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
        for (int i = 0; i < agents; ++i) {
            glm::vec3 at;
            mesh.nearest(beat[std::size_t(i)].a, {1, 2, 1}, at);
            ids.push_back(crowd->addAgent(&at.x, &p));
            outbound.push_back(true);
            target(i, beat[std::size_t(i)].b);
        }
        positions.resize(agents);
    }
    ~DirectSetup() { dtFreeCrowd(crowd); }
    void target(int i, glm::vec3 where) {
        const dtQueryFilter* filter = crowd->getFilter(0);
        glm::vec3 on;
        dtPolyRef ref = 0;
        crowd->getNavMeshQuery()->findNearestPoly(&where.x, crowd->getQueryHalfExtents(), filter,
                                                  &ref, &on.x);
        crowd->requestMoveTarget(ids[std::size_t(i)], ref, &on.x);
    }
    void frame() {
        crowd->update(dt, nullptr);
        for (int i = 0; i < agents; ++i) {
            const dtCrowdAgent* ag = crowd->getAgent(ids[std::size_t(i)]);
            positions[std::size_t(i)] = {ag->npos[0], ag->npos[1], ag->npos[2]};
            glm::vec3 goal =
                outbound[std::size_t(i)] ? beat[std::size_t(i)].b : beat[std::size_t(i)].a;
            if (glm::distance(glm::vec2(positions[std::size_t(i)].x, positions[std::size_t(i)].z),
                              glm::vec2(goal.x, goal.z)) <= 0.05f) {
                outbound[std::size_t(i)] = !outbound[std::size_t(i)];
                target(i,
                       outbound[std::size_t(i)] ? beat[std::size_t(i)].b : beat[std::size_t(i)].a);
            }
        }
    }
};

void DirectCrowdFrame(benchmark::State& state) {
    DirectSetup s;
    for (int i = 0; i < 120; ++i)
        s.frame();
    for (auto _ : state)
        s.frame();
}

} // namespace

BENCHMARK(EngineFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(DirectCrowdFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(EngineChaseFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
