// The per-frame lists and the coroutine queues keep the fixed order while what is
// runnable or waiting changes in the middle of a pass.
#include "engine/core/frame/Engine.hpp"
#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Reflection.hpp"
#include "engine/services/Time.hpp"
#include "engine/testing/Harness.hpp"

#include <gtest/gtest.h>

#include <coroutine>
#include <stdexcept>

#include <string>
#include <vector>

using namespace engine;

namespace {

std::vector<std::string> calls;

// Logs its update; on a chosen frame it switches other components on or off.
class Switcher : public Behaviour {
public:
    std::string label;
    std::uint64_t onFrame = 0;
    std::vector<Component*> disable, enable;
    void update() override {
        calls.push_back(label);
        if (Time::frameCount() != onFrame)
            return;
        for (Component* c : disable)
            c->setEnabled(false);
        for (Component* c : enable)
            c->setEnabled(true);
    }
};

// Stays are sent only to types that override onTriggerStay, themselves or through a base.
class StayListener : public Behaviour {
public:
    void onTriggerStay(Collider&) override {}
};
class DerivedStayListener : public StayListener {};
class EnterListener : public Behaviour {
public:
    void onTriggerEnter(Collider&) override {}
};

TEST(DispatchTest, TypesAreFlaggedForStaysOnlyWhereTheyOverrideThem) {
    Registry::instance().add<StayListener>("test.StayListener");
    Registry::instance().add<DerivedStayListener>("test.DerivedStayListener");
    Registry::instance().add<EnterListener>("test.EnterListener");
    EXPECT_TRUE(Registry::instance().of<StayListener>()->hooks & HookTriggerStay);
    EXPECT_TRUE(Registry::instance().of<DerivedStayListener>()->hooks & HookTriggerStay);
    EXPECT_FALSE(Registry::instance().of<EnterListener>()->hooks & HookTriggerStay);
}

TEST(DispatchTest, UpdatePassKeepsItsOrderWhileComponentsAreSwitched) {
    engine::testing::Harness h;
    calls.clear();
    std::vector<Switcher*> s;
    for (const char* label : {"a", "b", "c", "d", "e", "f"}) {
        auto& c = createGameObject(label).addComponent<Switcher>();
        c.label = label;
        s.push_back(&c);
    }
    h.runFrames(1); // all started
    s[0]->setEnabled(false);
    s[5]->setEnabled(false);
    // On frame 3: c switches off itself and d, and back on a (already passed) and f (to come).
    s[2]->onFrame = 3;
    s[2]->disable = {s[2], s[3]};
    s[2]->enable = {s[0], s[5]};
    h.runFrames(1);
    calls.clear();
    h.runFrames(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"b", "c", "e", "f"}));
    calls.clear();
    h.runFrames(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "e", "f"}));
}

// Destroys its target in its first update.
class Destroyer : public Behaviour {
public:
    GameObject* target = nullptr;
    void update() override {
        if (target)
            destroy(*target);
        target = nullptr;
    }
};

TEST(DispatchTest, UpdatePassSkipsWhatAnEarlierUpdateDestroyed) {
    engine::testing::Harness h;
    calls.clear();
    auto& killer = createGameObject("k").addComponent<Destroyer>();
    auto& a = createGameObject("a").addComponent<Switcher>();
    auto& b = createGameObject("b").addComponent<Switcher>();
    a.label = "a";
    b.label = "b";
    h.runFrames(1);
    killer.target = &b.gameObject();
    calls.clear();
    h.runFrames(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"a"}));
}

class Waiter : public Behaviour {
public:
    std::vector<std::string> log;
    Coroutine waitThenLog(std::string label, WaitAwaiter wait) {
        co_await std::move(wait);
        log.push_back(label + "@" + std::to_string(Time::frameCount()));
    }
    Coroutine secondsThenLog(std::string label, float s) {
        co_await waitForSeconds(s);
        log.push_back(label + "@" + std::to_string(Time::frameCount()));
    }
    Coroutine realtimeThenLog(std::string label, float s) {
        co_await waitForSecondsRealtime(s);
        log.push_back(label + "@" + std::to_string(Time::frameCount()));
    }
    Coroutine frameThenLog(std::string label) {
        co_await nextFrame();
        log.push_back(label + "@" + std::to_string(Time::frameCount()));
    }
    // Suspends on an awaiter of its own after engine waits.
    Coroutine ownAwaiterAfterWaits(std::string label) {
        co_await waitForSeconds(0);
        co_await std::suspend_always{};
        co_await waitUntil([] { return true; });
        co_await std::suspend_always{};
        log.push_back(label + "@" + std::to_string(Time::frameCount()));
    }
    Coroutine stopper(CoroutineId& victim) {
        co_await nextFrame();
        log.push_back("stopper@" + std::to_string(Time::frameCount()));
        stopCoroutine(victim);
    }
};

TEST(DispatchTest, RoutinesOnDifferentWaitsResumeInStartOrder) {
    engine::testing::Harness h;
    auto& w = createGameObject("w").addComponent<Waiter>();
    h.runFrames(1);
    // Every wait is over on frame 3; they resume in the order they were started.
    w.startCoroutine(w.realtimeThenLog("realtime", 2.0f / 60));
    w.startCoroutine(w.waitThenLog("until", waitUntil([] { return Time::frameCount() >= 3; })));
    w.startCoroutine(w.secondsThenLog("seconds", 2.0f / 60));
    h.runFrames(1);
    w.startCoroutine(w.frameThenLog("frame"));
    h.runFrames(2);
    EXPECT_EQ(w.log, (std::vector<std::string>{"realtime@3", "until@3", "seconds@3", "frame@3"}));
}

TEST(DispatchTest, OwnAwaiterAfterAnEngineWaitResumesOnTheNextFrame) {
    engine::testing::Harness h;
    auto& w = createGameObject("w").addComponent<Waiter>();
    h.runFrames(1);
    // The wait it suspended on before is gone: nothing of it may be read again.
    w.startCoroutine(w.ownAwaiterAfterWaits("own"));
    h.runFrames(5);
    EXPECT_EQ(w.log, (std::vector<std::string>{"own@5"}));
}

TEST(DispatchTest, RoutineStoppedByAnEarlierOneInThePassNeverResumes) {
    engine::testing::Harness h;
    auto& w = createGameObject("w").addComponent<Waiter>();
    h.runFrames(1);
    CoroutineId victim = 0;
    w.startCoroutine(w.stopper(victim));
    victim = w.startCoroutine(w.frameThenLog("victim"));
    // Waits on the victim: it sees it end in the same pass.
    w.startCoroutine(w.waitThenLog("after", waitForRoutine(victim)));
    // A long timed wait stopped before it is due.
    CoroutineId late = w.startCoroutine(w.secondsThenLog("late", 0.5f));
    w.stopCoroutine(late);
    h.runSeconds(1);
    EXPECT_EQ(w.log, (std::vector<std::string>{"stopper@2", "after@2"}));
    EXPECT_FALSE(h.engine().coroutineRunning(victim));
    EXPECT_FALSE(h.engine().coroutineRunning(late));
}

Coroutine throwsAfter(int waits, bool& after) {
    for (int i = 0; i < waits; ++i)
        co_await nextFrame();
    throw std::runtime_error("routine broke");
    after = true; // never reached
    co_return;
}

TEST(DispatchTest, RoutineThatThrowsEndsAndIsLoggedOthersGoOn) {
    engine::testing::Harness h;
    auto& w = createGameObject("w").addComponent<Waiter>();
    h.runFrames(1);
    bool after = false;
    // At once (before its first wait) and after two frames of waiting.
    EXPECT_EQ(w.startCoroutine(throwsAfter(0, after)), 0u);
    CoroutineId later = w.startCoroutine(throwsAfter(2, after));
    w.startCoroutine(w.frameThenLog("other"));
    h.runFrames(4);
    EXPECT_FALSE(after);
    EXPECT_FALSE(h.engine().coroutineRunning(later));
    EXPECT_EQ(w.log, (std::vector<std::string>{"other@2"}));
    int errors = 0;
    for (const auto& line : h.logs())
        errors += line.level == LogLevel::Error &&
                  line.text.find("threw in a coroutine: routine broke") != std::string::npos;
    EXPECT_EQ(errors, 2);
}

} // namespace
