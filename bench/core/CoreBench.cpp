// Per-frame cost of engine dispatch — updates, pending named operations, waiting
// coroutines, component look-ups — beside the same work done in a bare loop without the
// engine. The run ends
// with one line per pair giving engine time over bare time.
//
// The bare loops are kept honest: items of two derived types, interleaved, so the compiler
// cannot turn the virtual call into a direct one.
#include "engine/core/frame/Engine.hpp"
#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Reflection.hpp"
#include "engine/services/Time.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace engine;

namespace {

constexpr int count = 10000;

// The work every variant does per item: move a point by its velocity.
struct Mover {
    glm::vec3 position{0};
    glm::vec3 velocity{1, 0, 0.5f};
    void step(float dt) { position += velocity * dt; }
};

// Named operations and routines only: nothing to visit per frame.
class MoverBase : public Behaviour {
public:
    Mover m;
    void Tick() { m.step(0.016f); }
    Coroutine loop() {
        for (;;) {
            co_await nextFrame();
            m.step(Time::deltaTime());
        }
    }
};

// Two component types with an update, interleaved, as the bare loop has.
class MoverComponent : public MoverBase {
public:
    void update() override { m.step(Time::deltaTime()); }
};
class SlowMoverComponent : public MoverBase {
public:
    void update() override { m.step(Time::deltaTime() * 0.5f); }
};

struct Setup {
    std::unique_ptr<Engine> engine;
    std::vector<MoverBase*> movers;
    explicit Setup(bool withUpdate) {
        EngineSettings s;
        s.echoLog = false;
        engine = std::make_unique<Engine>(std::move(s));
        Registry::instance().add<MoverBase>("bench.MoverBase").op("Tick", &MoverBase::Tick);
        Registry::instance().add<MoverComponent>("bench.Mover").base<MoverBase>();
        Registry::instance().add<SlowMoverComponent>("bench.SlowMover").base<MoverBase>();
        for (int i = 0; i < count; ++i) {
            GameObject& o = createGameObject("m");
            if (!withUpdate)
                movers.push_back(&o.addComponent<MoverBase>());
            else if (i % 2 == 0)
                movers.push_back(&o.addComponent<MoverComponent>());
            else
                movers.push_back(&o.addComponent<SlowMoverComponent>());
        }
        engine->runFrame();
    }
};

// A plain virtual interface, the least a component system can do.
struct BareBase {
    virtual ~BareBase() = default;
    virtual void update(float dt) = 0;
};
struct BareMover final : BareBase {
    Mover m;
    void update(float dt) override { m.step(dt); }
};
struct BareSlowMover final : BareBase {
    Mover m;
    void update(float dt) override { m.step(dt * 0.5f); }
};

void EngineUpdates(benchmark::State& state) {
    Setup s(true);
    for (auto _ : state)
        s.engine->runFrame();
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(EngineUpdates);

void BareUpdates(benchmark::State& state) {
    std::vector<std::unique_ptr<BareBase>> items;
    for (int i = 0; i < count; ++i) {
        if (i % 2 == 0)
            items.push_back(std::make_unique<BareMover>());
        else
            items.push_back(std::make_unique<BareSlowMover>());
    }
    float dt = 1.0f / 60;
    for (auto _ : state) {
        for (auto& it : items)
            it->update(dt);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BareUpdates);

// 10,000 operations pending (due in an hour): what waiting costs each frame.
void EnginePendingInvokes(benchmark::State& state) {
    Setup s(false);
    for (auto* m : s.movers)
        m->invoke("Tick", 3600.0f);
    for (auto _ : state)
        s.engine->runFrame();
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(EnginePendingInvokes);

void BarePendingTimers(benchmark::State& state) {
    struct Timer {
        double due;
        Mover* target;
    };
    std::vector<Mover> movers(count);
    std::vector<Timer> timers;
    for (auto& m : movers)
        timers.push_back({3600.0, &m});
    double now = 0;
    for (auto _ : state) {
        now += 1.0 / 60;
        for (auto& t : timers)
            if (t.due <= now)
                t.target->step(0.016f);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BarePendingTimers);

// 10,000 routines each resumed every frame.
void EngineCoroutines(benchmark::State& state) {
    Setup s(false);
    for (auto* m : s.movers)
        m->startCoroutine(m->loop());
    for (auto _ : state)
        s.engine->runFrame();
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(EngineCoroutines);

// The same routines resumed by hand from a plain list of handles.
struct BareTask {
    struct promise_type {
        BareTask get_return_object() {
            return {std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() {}
    };
    std::coroutine_handle<promise_type> h;
};

BareTask bareLoop(Mover& m, const float& dt) {
    for (;;) {
        co_await std::suspend_always{};
        m.step(dt);
    }
}

void BareCoroutines(benchmark::State& state) {
    std::vector<Mover> movers(count);
    float dt = 1.0f / 60;
    std::vector<BareTask> tasks;
    for (auto& m : movers) {
        tasks.push_back(bareLoop(m, dt));
        tasks.back().h.resume();
    }
    for (auto _ : state) {
        for (auto& t : tasks)
            t.h.resume();
        benchmark::ClobberMemory();
    }
    for (auto& t : tasks)
        t.h.destroy();
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BareCoroutines);

// Look-ups by base type on objects that hold other kinds first, as a behaviour asking for
// its body or a layout asking for graphics does every frame; half the objects have one.
class Marker : public Component {};
class Shield : public Component {};
class Carrier final : public MoverBase {};

struct LookupSetup {
    std::unique_ptr<Engine> engine;
    std::vector<GameObject*> objects;
    LookupSetup() {
        EngineSettings s;
        s.echoLog = false;
        engine = std::make_unique<Engine>(std::move(s));
        for (int i = 0; i < count; ++i) {
            GameObject& o = createGameObject("l");
            o.addComponent<Marker>();
            o.addComponent<Shield>();
            if (i % 2 == 0)
                o.addComponent<Carrier>();
            objects.push_back(&o);
        }
    }
};

void EngineLookups(benchmark::State& state) {
    LookupSetup s;
    for (auto _ : state) {
        int found = 0;
        for (GameObject* o : s.objects)
            found += o->getComponent<MoverBase>() != nullptr;
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(EngineLookups);

void BareDynamicCasts(benchmark::State& state) {
    LookupSetup s;
    for (auto _ : state) {
        int found = 0;
        for (GameObject* o : s.objects)
            for (const auto& c : o->components())
                if (dynamic_cast<MoverBase*>(c.get())) {
                    ++found;
                    break;
                }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BareDynamicCasts);

// Prints the usual table and keeps each benchmark's time per iteration for the summary.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // One figure per benchmark: the mean when repeated, else the single run.
        for (const auto& r : runs) {
            const std::string& name = r.run_name.function_name;
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "mean")
                means_[name] = r.GetAdjustedRealTime();
            else if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                seconds_[name] = r.GetAdjustedRealTime();
        }
    }
    void printRatios() const {
        const std::pair<const char*, const char*> pairs[] = {
            {"EngineUpdates", "BareUpdates"},
            {"EnginePendingInvokes", "BarePendingTimers"},
            {"EngineCoroutines", "BareCoroutines"},
            {"EngineLookups", "BareDynamicCasts"},
        };
        for (const auto& [engine, bare] : pairs) {
            double e = figure(engine), b = figure(bare);
            if (e > 0 && b > 0)
                std::printf("dispatch ratio %s / %s = %.2f\n", engine, bare, e / b);
        }
    }

private:
    [[nodiscard]] double figure(const std::string& name) const {
        if (auto it = means_.find(name); it != means_.end())
            return it->second;
        auto it = seconds_.find(name);
        return it == seconds_.end() ? 0 : it->second;
    }
    std::map<std::string, double> seconds_, means_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
