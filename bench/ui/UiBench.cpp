// The cost of one click on a scene button: its wired calls run on a counter, with no
// argument, with their own argument and on a target whose component sits behind others.
// A click should cost the calls, not a search of the registry by name.
#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/Reflection.hpp"
#include "engine/testing/Harness.hpp"
#include "engine/ui/Button.hpp"

#include <benchmark/benchmark.h>

#include <string>

using namespace engine;

namespace {

class Counter : public Behaviour {
public:
    long hits = 0;
    void hit() { ++hits; }
    void add(int n) { hits += n; }
};

// Occupies the target before the counter, so the lookup passes it.
class Filler : public Behaviour {};

constexpr const char* scene = R"({"objects": [
  {"name": "Target", "components": [{"type": "bench.Filler"}, {"type": "bench.Filler"},
    {"type": "bench.Counter"}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Plain", "components": [{"type": "RectTransform"}, {"type": "Button", "onClick": [
      {"target": "Target", "type": "bench.Counter", "call": "hit"}]}]},
    {"name": "Four", "components": [{"type": "RectTransform"}, {"type": "Button", "onClick": [
      {"target": "Target", "type": "bench.Counter", "call": "hit"},
      {"target": "Target", "type": "bench.Counter", "call": "add", "arg": 2},
      {"target": "Target", "type": "bench.Counter", "call": "hit"},
      {"target": "Target", "type": "bench.Counter", "call": "add", "arg": 3}]}]}]}]})";

void registerTypes() {
    auto& r = Registry::instance();
    r.add<Filler>("bench.Filler");
    r.add<Counter>("bench.Counter").op("hit", &Counter::hit).op("add", &Counter::add);
}

void clicks(benchmark::State& state, const char* button, int callsPerClick) {
    testing::Harness h;
    registerTypes();
    if (std::string err = h.loadSceneText(scene); !err.empty()) {
        state.SkipWithError(err.c_str());
        return;
    }
    h.runFrames(1);
    auto* b = h.component<Button>(std::string("Canvas/") + button);
    auto* counter = h.component<Counter>("Target");
    for (auto _ : state)
        b->press();
    if (counter->hits == 0)
        state.SkipWithError("the wired calls did not run");
    benchmark::DoNotOptimize(counter->hits);
    state.SetItemsProcessed(state.iterations() * callsPerClick);
}

void ClickOneCall(benchmark::State& state) {
    clicks(state, "Plain", 1);
}
BENCHMARK(ClickOneCall);

void ClickFourCalls(benchmark::State& state) {
    clicks(state, "Four", 4);
}
BENCHMARK(ClickFourCalls);

} // namespace

BENCHMARK_MAIN();
