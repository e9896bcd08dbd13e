// Exact timings of named operations, coroutines, fixed steps and the time scale.
#include "TestComponents.hpp"

#include "engine/core/frame/Engine.hpp"
#include "engine/services/Time.hpp"
#include "engine/testing/Harness.hpp"

#include <gtest/gtest.h>

using namespace engine;
using coretest::Clocked;

namespace {

// Schedules from inside update, to show nothing completes in the frame it began in.
class SameFrame : public Behaviour {
public:
    std::vector<std::uint64_t> ranAt;
    std::vector<std::uint64_t> resumedAt;
    // Zero means not scheduled yet, which works because the first update already sees frame 1.
    std::uint64_t scheduledAt = 0;
    int fixedSteps = 0;
    float fixedDelta = 0;
    void update() override {
        if (scheduledAt == 0) {
            scheduledAt = Time::frameCount();
            invoke("Mark", 0);
            startCoroutine(zeroWait());
        }
    }
    void fixedUpdate() override {
        ++fixedSteps;
        // Read inside a fixed step, deltaTime is the length of that step and not of the frame.
        fixedDelta = Time::deltaTime();
    }
    void Mark() { ranAt.push_back(Time::frameCount()); }
    // Each of the three waits costs one frame, even those of zero seconds: begun in frame 1, it
    // resumes in 2, 3 and 4.
    Coroutine zeroWait() {
        co_await waitForSeconds(0);
        resumedAt.push_back(Time::frameCount());
        co_await waitForSecondsRealtime(0);
        resumedAt.push_back(Time::frameCount());
        co_await nextFrame();
        resumedAt.push_back(Time::frameCount());
    }
};

class TimingTest : public ::testing::Test {
protected:
    // The types are registered first, since the scene text refers to them by name. Both components
    // sit on one object, so every test here also runs SameFrame.
    void SetUp() override {
        coretest::registerTestTypes();
        Registry::instance().add<SameFrame>("test.SameFrame").op("Mark", &SameFrame::Mark);
        ASSERT_EQ(h.loadSceneText(R"({"objects": [
            {"name": "C", "components": [{"type": "test.Clocked"}, {"type": "test.SameFrame"}]}
        ]})"),
                  "");
        c = h.component<Clocked>("C");
        ASSERT_NE(c, nullptr);
    }
    engine::testing::Harness h;
    Clocked* c = nullptr;
};

TEST_F(TimingTest, RepeatingOperationRunsAtExactSecondsToTheFrame) {
    c->invokeRepeating("Tick", 1.0f, 1.0f);
    // Calls fall due at 1, 2 and 3 s. Ending half a second past the last keeps the count clear of
    // a frame more or less.
    h.runSeconds(3.5);
    ASSERT_EQ(c->ticks.size(), 3u);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(c->ticks[std::size_t(k)], k + 1.0, 1e-9) << "call " << k;
}

TEST_F(TimingTest, GameTimeDoesNotDriftOverLongRuns) {
    c->invokeRepeating("Tick", 1.0f, 1.0f);
    h.runSeconds(600.5);
    ASSERT_EQ(c->ticks.size(), 600u);
    EXPECT_NEAR(c->ticks.back(), 600.0, 1e-9);
    // 600.5 s at 60 frames a second is 36030 frames.
    EXPECT_EQ(Time::frameCount(), 36030u);
}

TEST_F(TimingTest, ZeroWaitsCompleteOnTheNextFrameNeverTheSame) {
    h.runFrames(6);
    auto* s = h.component<SameFrame>("C");
    ASSERT_EQ(s->scheduledAt, 1u);
    EXPECT_EQ(s->ranAt, std::vector<std::uint64_t>{2});
    EXPECT_EQ(s->resumedAt, (std::vector<std::uint64_t>{2, 3, 4}));
}

TEST_F(TimingTest, CoroutineRunsToItsFirstWaitAtOnce) {
    c->startCoroutine(c->Routine());
    // Checked before any frame has run: startCoroutine itself carries the body up to its first
    // co_await.
    EXPECT_EQ(c->calls, std::vector<std::string>{"routine-begin"});
    h.runSeconds(1.5);
    ASSERT_EQ(c->calls.size(), 2u);
    EXPECT_EQ(c->calls[1], "routine-end@1.000000");
}

TEST_F(TimingTest, CancelInsideRepetitionKeepsWhatTheCallSchedulesAfter) {
    // Tick runs at 1 s and 2 s, and the second call cancels the repetition before it schedules
    // Other. Both Other calls still come, half a second after their Tick, and by 5 s nothing is
    // pending.
    c->cancelAfter = 2;
    c->scheduleInTick = true;
    c->invokeRepeating("Tick", 1.0f, 1.0f);
    h.runSeconds(5);
    EXPECT_EQ(c->ticks.size(), 2u);
    EXPECT_EQ(c->calls, (std::vector<std::string>{"Other@1.500000", "Other@2.500000"}));
    EXPECT_FALSE(c->isInvoking());
}

TEST_F(TimingTest, DueOperationsRunInDueOrderTiesInScheduleOrder) {
    c->invoke("Other", 1.0f);
    c->invoke("Chained", 1.0f);
    // Scheduled last but due first. Other and Chained are both due at 1 s, so they run in the
    // order they were scheduled.
    c->invoke("Tick", 0.5f);
    EXPECT_TRUE(c->isInvoking("Chained"));
    EXPECT_FALSE(c->isInvoking("Routine"));
    h.runSeconds(2);
    EXPECT_EQ(c->ticks.size(), 1u);
    EXPECT_EQ(c->calls, (std::vector<std::string>{"Other@1.000000", "Chained"}));
    EXPECT_FALSE(c->isInvoking());
}

TEST_F(TimingTest, CancelByNameLeavesTheOthers) {
    c->invoke("Other", 1.0f);
    c->invoke("Chained", 1.0f);
    c->cancelInvoke("Other");
    h.runSeconds(2);
    EXPECT_EQ(c->calls, std::vector<std::string>{"Chained"});
}

TEST_F(TimingTest, TimeScaleZeroHoldsScaledWaitsButNotRealTime) {
    c->invoke("Other", 1.0f);
    c->startCoroutine(c->Routine());
    bool realDone = false;
    // The flag is a parameter, not a capture: the closure is gone after this statement, while the
    // coroutine keeps its parameters until it ends. realDone itself must outlive the wait.
    c->startCoroutine([](bool& done) -> Coroutine {
        co_await waitForSecondsRealtime(1.0f);
        done = true;
    }(realDone));
    Time::setTimeScale(0);
    h.runSeconds(3);
    EXPECT_TRUE(realDone);
    EXPECT_EQ(c->calls, std::vector<std::string>{"routine-begin"});
    EXPECT_EQ(Time::time(), 0.0);
    EXPECT_EQ(h.component<SameFrame>("C")->fixedSteps, 0) << "no fixed step at time scale 0";
    Time::setTimeScale(1);
    // No scaled time has passed, so both one-second waits still have their full length to go. The
    // extra 0.05 s gives three frames to spare, and the calls are then routine-begin, Other and
    // routine-end.
    h.runSeconds(1.05);
    EXPECT_EQ(c->calls.size(), 3u);
    ASSERT_EQ(h.events("timescale").size(), 2u);
    EXPECT_EQ(h.events("timescale")[0]["value"], 0.0);
}

TEST_F(TimingTest, FixedStepsFollowScaledTimeAndReportFixedDelta) {
    // 59/60 s divided by 0.02 s is 49.17; the part of a step left over does not run.
    h.runSeconds(1);
    auto* s = h.component<SameFrame>("C");
    // 59 frames of 1/60 s after the first: floor(59/60 / 0.02) steps.
    EXPECT_EQ(s->fixedSteps, 49);
    EXPECT_FLOAT_EQ(s->fixedDelta, 0.02f);
}

TEST_F(TimingTest, UnknownOperationIsAnErrorAndSchedulesNothing) {
    c->invoke("Missing", 1.0f);
    EXPECT_FALSE(c->isInvoking());
    EXPECT_TRUE(h.logged(LogLevel::Error, "test.Clocked.Missing"));
}

TEST_F(TimingTest, CoroutineByNameAndStopFromInside) {
    EXPECT_NE(c->startCoroutine("Routine"), 0u);
    int steps = 0;
    // Passed by reference because the id is known only once startCoroutine returns. By then the
    // body has merely reached its first wait, and it does not read the id until its third step.
    CoroutineId self = 0;
    self = c->startCoroutine([](Clocked& owner, int& n, CoroutineId& me) -> Coroutine {
        for (;;) {
            co_await nextFrame();
            if (++n == 3)
                owner.stopCoroutine(me); // ends it at its next wait
        }
    }(*c, steps, self));
    // More frames than steps: the stopped coroutine reaches its next co_await and is not resumed,
    // so the count stays at 3.
    h.runFrames(10);
    EXPECT_EQ(steps, 3);
    EXPECT_FALSE(Engine::current().coroutineRunning(self));
}

} // namespace
