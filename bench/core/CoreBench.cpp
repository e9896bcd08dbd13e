// Per-frame cost of engine dispatch — updates, pending named operations, waiting
// coroutines — beside the same work done in a bare loop without the engine.
#include "engine/core/Behaviour.hpp"
#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Reflection.hpp"
#include "engine/services/Time.hpp"

#include <benchmark/benchmark.h>

#include <memory>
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

class MoverComponent : public MoverBase {
public:
    void update() override { m.step(Time::deltaTime()); }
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
        for (int i = 0; i < count; ++i) {
            GameObject& o = createGameObject("m");
            if (withUpdate)
                movers.push_back(&o.addComponent<MoverComponent>());
            else
                movers.push_back(&o.addComponent<MoverBase>());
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

void EngineUpdates(benchmark::State& state) {
    Setup s(true);
    for (auto _ : state)
        s.engine->runFrame();
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(EngineUpdates);

void BareUpdates(benchmark::State& state) {
    std::vector<std::unique_ptr<BareBase>> items;
    for (int i = 0; i < count; ++i)
        items.push_back(std::make_unique<BareMover>());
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

} // namespace

BENCHMARK_MAIN();
