// Animators a frame: crowds of characters posed below their root (the chaser's figure),
// steady, changing state and cross-fading, and crowds of moving obstacles, timed through
// the animation system alone. After the timings, a digest of every object's local pose,
// frame by frame, over a headless match and run: two builds that pose alike print the
// same digests. `--digest-only` skips the timings, `--no-digest` the digests.
#include "game/Register.hpp"

#include "engine/anim/AnimationSystem.hpp"
#include "engine/anim/Animator.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/services/PlayerPrefs.hpp"
#include "engine/testing/Harness.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using engine::testing::Harness;
constexpr float frame = 1.0f / 60;

// The chaser's figure: a model with a body, a head, two arms and two legs.
std::string character(int i) {
    const std::string n = std::to_string(i);
    return R"({"name": "C)" + n + R"(", "position": [)" + std::to_string(i % 40) + ", 0, " +
           std::to_string(i / 40) + R"(],
      "components": [{"type": "Animator", "controller": "anim:character"}],
      "children": [{"name": "Model", "children": [
        {"name": "Body", "position": [0, 0.9, 0]}, {"name": "Head", "position": [0, 1.6, 0]},
        {"name": "ArmL", "position": [-0.4, 1.2, 0]}, {"name": "ArmR", "position": [0.4, 1.2, 0]},
        {"name": "LegL", "position": [-0.2, 0.5, 0]}, {"name": "LegR", "position": [0.2, 0.5, 0]}]}]})";
}

const char* obstacleKinds[] = {"spinner", "pendulum", "slider", "bobber", "turntable"};

std::string obstacle(int i) {
    return R"({"name": "O)" + std::to_string(i) + R"(", "position": [)" + std::to_string(i % 40) +
           ", 0, " + std::to_string(i / 40) + R"(], "rotation": [0, 30, 0],
      "components": [{"type": "Animator", "controller": "anim:)" +
           obstacleKinds[i % 5] + R"("}]})";
}

std::unique_ptr<Harness> crowd(int n, std::string (*make)(int)) {
    engine::testing::HarnessOptions o;
    o.loadBuildList = false;
    auto h = std::make_unique<Harness>(o);
    std::string objects;
    for (int i = 0; i < n; ++i)
        objects += (i ? "," : "") + make(i);
    if (std::string e = h->loadSceneText(R"({"objects": [)" + objects + "]}"); !e.empty())
        throw std::runtime_error(e);
    h->runFrames(30);
    return h;
}

void advanceAll(benchmark::State& state, Harness& h, void (*beforeFrame)(Harness&, long)) {
    engine::AnimationSystem& system = *engine::AnimationSystem::current();
    long frames = 0;
    for (auto _ : state) {
        if (beforeFrame)
            beforeFrame(h, frames);
        system.advance(frame, frame);
        ++frames;
    }
    state.counters["animators"] = double(system.animatorCount());
    state.counters["per_animator"] =
        benchmark::Counter(double(frames) * double(system.animatorCount()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Characters running, each on its own clock.
void BM_CharactersRunning(benchmark::State& state) {
    auto h = crowd(int(state.range(0)), character);
    for (engine::Animator* a : engine::findObjectsOfType<engine::Animator>())
        a->play("run");
    h->runFrames(30);
    advanceAll(state, *h, nullptr);
}
BENCHMARK(BM_CharactersRunning)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Characters changing state as chasers do: running, now and then a jump (which goes back
// to running by itself) or a stop, so some are always cross-fading.
void BM_CharactersChanging(benchmark::State& state) {
    auto h = crowd(int(state.range(0)), character);
    static std::vector<engine::Animator*> animators;
    animators = engine::findObjectsOfType<engine::Animator>();
    advanceAll(state, *h, [](Harness&, long f) {
        for (std::size_t i = f % 20; i < animators.size(); i += 20) {
            const long beat = (f / 20 + long(i)) % 6;
            animators[i]->play(beat == 0 ? "jump" : beat == 5 ? "idle" : "run");
        }
    });
}
BENCHMARK(BM_CharactersChanging)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Moving obstacles: spinning, swinging, sliding, bobbing, turning.
void BM_Obstacles(benchmark::State& state) {
    auto h = crowd(int(state.range(0)), obstacle);
    advanceAll(state, *h, nullptr);
}
BENCHMARK(BM_Obstacles)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

// FNV-1a over every loaded object's local pose after each frame.
struct Digest {
    std::uint64_t h = 1469598103934665603ull;
    void add(const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i)
            h = (h ^ b[i]) * 1099511628211ull;
    }
    void addPoses() {
        engine::detail::forEachLoadedObject([this](engine::GameObject& o) {
            const engine::Transform& t = o.transform();
            const glm::vec3 p = t.localPosition(), s = t.localScale();
            const glm::quat r = t.localRotation();
            add(&p, sizeof p);
            add(&r, sizeof r);
            add(&s, sizeof s);
        });
    }
};

std::uint64_t sceneDigest(const std::string& scene, double seconds) {
    Harness h;
    game::registerTypes();
    engine::PlayerPrefs::setInt("tutorial", 1);
    if (std::string e = h.loadSceneFile(scene); !e.empty())
        throw std::runtime_error(e);
    Digest d;
    for (int f = 0; f < int(seconds * 60); ++f) {
        h.runFrames(1);
        d.addPoses();
    }
    return d.h;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bool timings = true, digests = true;
    for (int i = 1; i < argc; ++i) {
        timings = timings && std::strcmp(argv[i], "--digest-only") != 0;
        digests = digests && std::strcmp(argv[i], "--no-digest") != 0;
    }
    if (timings)
        benchmark::RunSpecifiedBenchmarks();
    if (digests) {
        std::printf("pose digest, 60 s match: %016llx\n",
                    static_cast<unsigned long long>(sceneDigest("match", 60)));
        std::printf("pose digest, 90 s run: %016llx\n",
                    static_cast<unsigned long long>(sceneDigest("run", 90)));
    }
    benchmark::Shutdown();
    return 0;
}
