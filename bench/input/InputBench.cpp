// An input script of N key presses, one every frame, played to its end at 60 frames a
// second: the cost of a script should grow with its length, not with its square.
#include "engine/core/frame/Engine.hpp"
#include "engine/input/InputScript.hpp"
#include "engine/input/InputSystem.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string scriptOf(long actions) {
    std::string text = "[";
    for (long i = 0; i < actions; ++i)
        text += (i ? ",{\"at\":" : "{\"at\":") + std::to_string(double(i) / 60.0) +
                ",\"key\":\"Space\"}";
    return text + "]";
}

void BM_PlayScript(benchmark::State& state) {
    engine::EngineSettings s;
    s.echoLog = false;
    engine::Engine engine(std::move(s));
    engine::InputSystem input(engine);
    const std::string text = scriptOf(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        engine::InputScript script = engine::InputScript::fromText(text, "bench");
        state.ResumeTiming();
        double now = 0;
        while (!script.finished()) {
            script.advance(now, input);
            input.beginFrame(); // the queued events become the input state
            now += 1.0 / 60.0;
        }
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlayScript)
    ->Arg(10'000)
    ->Arg(30'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

} // namespace

BENCHMARK_MAIN();
