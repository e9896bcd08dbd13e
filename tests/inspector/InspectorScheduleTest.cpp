// What the schedule panel lists: pending named operations in the order they come due and
// waiting routines with what they wait for; looking does not run or drop any of them.
#include "engine/core/frame/Pending.hpp"
#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/Reflection.hpp"
#include "engine/testing/Harness.hpp"

#include <gtest/gtest.h>

namespace {

using namespace engine;

class Ticker : public Behaviour {
public:
    int ticks = 0;
    void Tick() { ++ticks; }
    Coroutine Sleep() { co_await waitForSeconds(2); }
    Coroutine Spin() {
        for (;;)
            co_await nextFrame();
    }
};

TEST(InspectorSchedule, ListsPendingOperationsAndWaitingRoutines) {
    engine::testing::Harness h;
    Registry::instance()
        .add<Ticker>("test.Ticker")
        .op("Tick", &Ticker::Tick)
        .op("Sleep", &Ticker::Sleep)
        .op("Spin", &Ticker::Spin);
    ASSERT_EQ(h.loadScene(nlohmann::json::parse(
                  R"({"objects": [{"name": "T", "components": [{"type": "test.Ticker"}]}]})")),
              "");
    h.runFrames(1);
    auto* t = h.component<Ticker>("T");
    ASSERT_TRUE(t);
    const double now = h.engine().time().time;
    t->invoke("Tick", 1.5f);
    t->invokeRepeating("Tick", 0.5f, 0.25f);
    t->startCoroutine("Sleep");
    t->startCoroutine("Spin");

    for (int look = 0; look < 2; ++look) { // looking twice sees the same
        auto ops = pendingOperations(h.engine());
        ASSERT_EQ(ops.size(), 2u);
        EXPECT_EQ(ops[0].owner, t);
        EXPECT_EQ(ops[0].name, "Tick");
        EXPECT_TRUE(ops[0].repeating);
        EXPECT_NEAR(ops[0].due, now + 0.5, 1e-9);
        EXPECT_DOUBLE_EQ(ops[0].rate, 0.25);
        EXPECT_FALSE(ops[1].repeating);
        EXPECT_NEAR(ops[1].due, now + 1.5, 1e-9);

        auto routines = pendingCoroutines(h.engine());
        ASSERT_EQ(routines.size(), 2u);
        EXPECT_LT(routines[0].id, routines[1].id);
        EXPECT_EQ(routines[0].wait, WaitKind::Seconds);
        EXPECT_NEAR(routines[0].due, now + 2, 1e-9);
        EXPECT_EQ(routines[1].wait, WaitKind::NextFrame);
    }
    EXPECT_EQ(t->ticks, 0);

    // Once run or cancelled, they leave the list.
    h.runSeconds(0.6);
    EXPECT_EQ(t->ticks, 1);
    t->cancelInvoke();
    EXPECT_TRUE(pendingOperations(h.engine()).empty());
    h.runSeconds(2);
    ASSERT_EQ(pendingCoroutines(h.engine()).size(), 1u);
    EXPECT_EQ(pendingCoroutines(h.engine())[0].wait, WaitKind::NextFrame);
}

} // namespace
