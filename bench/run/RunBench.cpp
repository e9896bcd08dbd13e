// One headless frame of the obstacle run while the race is on (five runners on their
// agents, staggered obstacles, pop-up cylinders, ball spawners and their balls), beside
// one frame of the bomb-tag match, and a whole 90-second run as the executable plays it.
#include "game/Register.hpp"
#include "game/run/RunManager.hpp"

#include "engine/services/PlayerPrefs.hpp"
#include "engine/testing/Harness.hpp"

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

using engine::testing::Harness;

// A headless engine with the game's types and `scene` loaded, run on for `lead` seconds.
std::unique_ptr<Harness> start(const std::string& scene, double lead) {
    auto h = std::make_unique<Harness>();
    game::registerTypes();
    engine::PlayerPrefs::setInt("tutorial", 1);
    if (std::string e = h->loadSceneFile(scene); !e.empty())
        throw std::runtime_error(e);
    h->runSeconds(lead);
    return h;
}

// Frames of a race in progress: the scene is started again (untimed) whenever the runners
// have had 40 seconds, so every measured frame has the course busy.
void framesOf(benchmark::State& state, const std::string& scene, double lead) {
    std::unique_ptr<Harness> h;
    int frames = 0;
    for (auto _ : state) {
        if (!h || frames >= 40 * 60) {
            state.PauseTiming();
            h.reset();
            h = start(scene, lead);
            frames = 0;
            state.ResumeTiming();
        }
        h->runFrames(1);
        ++frames;
    }
}

// The run: 7 s of cut scene and 5 s of countdown before the go.
void BM_RunFrame(benchmark::State& state) {
    framesOf(state, "run", 13);
}
BENCHMARK(BM_RunFrame)->Unit(benchmark::kMicrosecond);

// The match, after its 5 s countdown.
void BM_MatchFrame(benchmark::State& state) {
    framesOf(state, "match", 6);
}
BENCHMARK(BM_MatchFrame)->Unit(benchmark::kMicrosecond);

// A whole run from the scene's load: cut scene, countdown and 78 seconds of race.
void BM_RunNinetySeconds(benchmark::State& state) {
    for (auto _ : state) {
        auto h = start("run", 0);
        h->runSeconds(90);
        benchmark::DoNotOptimize(bool(game::run::RunManager::instance));
    }
}
BENCHMARK(BM_RunNinetySeconds)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
