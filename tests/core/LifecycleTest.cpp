// Lifecycle order, activation, destruction, Ref and exception containment.
#include "TestComponents.hpp"

#include "engine/core/frame/Engine.hpp"
#include "engine/core/frame/SceneManager.hpp"
#include "engine/testing/Harness.hpp"

#include <gtest/gtest.h>

using namespace engine;
using coretest::journal;
using coretest::Recorder;

namespace {

// Destroys its own object while waking.
class SelfDestroyer : public Recorder {
public:
    // The base call comes first so that the journal holds the awake entry. The destroy that
    // follows only marks the object, so this method still returns into a living one.
    void awake() override {
        Recorder::awake();
        destroy(gameObject());
    }
};

// Calls through a Ref that was never set.
class DeadRefCaller : public Behaviour {
public:
    // No test assigns this, so every use of the arrow below goes through an unset reference.
    Ref<Recorder> target;
    bool caught = false;
    // Picks the path: false lets the exception leave update and reach the engine, true handles it
    // here. The test flips it between two frames.
    bool catchIt = false;
    void update() override {
        if (catchIt) {
            try {
                // The arrow itself throws MissingObject, so note is not entered.
                target->note("x");
            } catch (const MissingObject&) {
                caught = true;
            }
        } else {
            target->note("x");
        }
    }
};

// Each test gets a new fixture and so a new engine, but the journal outlives them both and has to
// be emptied by hand.
class LifecycleTest : public ::testing::Test {
protected:
    // The harness member is already built when this runs. The types must be registered before a
    // test loads scene text, which refers to them by these names.
    void SetUp() override {
        coretest::registerTestTypes();
        // SelfDestroyer declares no fields of its own; the label that the scene text gives it
        // belongs to Recorder, named here as its base.
        Registry::instance().add<SelfDestroyer>("test.SelfDestroyer").base<Recorder>();
        Registry::instance().add<DeadRefCaller>("test.DeadRefCaller");
        journal().clear();
    }
    // Returns a copy and empties the journal, so each expectation covers just the calls made since
    // the previous take.
    std::vector<std::string> take() {
        auto j = journal();
        journal().clear();
        return j;
    }
    engine::testing::Harness h;
};

TEST_F(LifecycleTest, OrderFromLoadToDestroy) {
    // The loader returns its error as text, and an empty string means success. The assertion stops
    // the test here because the rest needs the objects.
    ASSERT_EQ(h.loadSceneText(R"({"objects": [
        {"name": "A", "components": [{"type": "test.Recorder", "label": "a"}]},
        {"name": "B", "components": [{"type": "test.Recorder", "label": "b"}]}
    ]})"),
              "");
    // No frame has run yet: loading itself wakes and enables, finishing one object before it goes
    // on to the next.
    EXPECT_EQ(take(), (std::vector<std::string>{"a.awake", "a.onEnable", "b.awake", "b.onEnable"}));
    h.runFrames(2);
    // Both starts come before the first update, and the second frame adds updates only.
    EXPECT_EQ(take(), (std::vector<std::string>{"a.start", "b.start", "a.update", "b.update",
                                                "a.update", "b.update"}));
    GameObject* a = h.find("A");
    Ref<GameObject> ref = a;
    destroy(*a);
    EXPECT_TRUE(ref) << "a destroyed object lives to the end of the frame";
    h.runFrames(1);
    EXPECT_FALSE(ref);
    // The marked object gets no further update, though it is still alive while b updates. Its
    // onDisable and onDestroy come at the end of that frame.
    EXPECT_EQ(take(), (std::vector<std::string>{"b.update", "a.onDisable", "a.onDestroy"}));
    ASSERT_EQ(h.events("destroy").size(), 1u);
    EXPECT_EQ(h.events("destroy")[0]["obj"], "A");
}

TEST_F(LifecycleTest, InactiveObjectWakesWhenFirstShown) {
    ASSERT_EQ(h.loadSceneText(R"({"objects": [
        {"name": "P", "active": false, "children": [
            {"name": "C", "components": [{"type": "test.Recorder", "label": "c"}]}]}
    ]})"),
              "");
    h.runFrames(3);
    // Under an inactive parent not even awake runs, however many frames pass.
    EXPECT_TRUE(take().empty());
    h.find("P")->setActive(true);
    // Taken before any frame runs: setActive wakes and enables the child inside the call, while
    // start is left to the next frame.
    EXPECT_EQ(take(), (std::vector<std::string>{"c.awake", "c.onEnable"}));
    h.runFrames(1);
    EXPECT_EQ(take(), (std::vector<std::string>{"c.start", "c.update"}));
    h.find("P")->setActive(false);
    h.find("P")->setActive(true);
    // Switching off and on again repeats neither awake nor start.
    EXPECT_EQ(take(), (std::vector<std::string>{"c.onDisable", "c.onEnable"}));
    auto shows = h.events("show");
    // One event for each setActive(true), named after the object it was called on and not after
    // the child that woke. Loading P inactive adds none.
    ASSERT_EQ(shows.size(), 2u);
    EXPECT_EQ(shows[0]["obj"], "P");
    EXPECT_EQ(h.events("hide").size(), 1u);
}

TEST_F(LifecycleTest, StartWaitsUntilEnabled) {
    ASSERT_EQ(h.loadSceneText(R"({"objects": [
        {"name": "A", "components": [{"type": "test.Recorder", "label": "a", "enabled": false}]}
    ]})"),
              "");
    h.runFrames(2);
    // A disabled component on an active object still wakes; only onEnable, start and update are
    // held back.
    EXPECT_EQ(take(), std::vector<std::string>{"a.awake"});
    h.component<Recorder>("A")->setEnabled(true);
    h.runFrames(1);
    EXPECT_EQ(take(), (std::vector<std::string>{"a.onEnable", "a.start", "a.update"}));
}

// Moved from a hidden parent under a shown one after waiting some frames: starts then.
TEST_F(LifecycleTest, WaitingComponentStartsWhenMovedUnderAShownParent) {
    ASSERT_EQ(h.loadSceneText(R"({"objects": [
        {"name": "Hidden", "active": false, "children": [
            {"name": "C", "components": [{"type": "test.Recorder", "label": "c"}]}]},
        {"name": "Shown"}
    ]})"),
              "");
    h.runFrames(3);
    // The path lookup reaches a child under an inactive parent. The new parent is active, so the
    // child wakes within setParent itself.
    h.find("Hidden/C")->transform().setParent(&h.find("Shown")->transform());
    EXPECT_EQ(take(), (std::vector<std::string>{"c.awake", "c.onEnable"}));
    h.runFrames(1);
    EXPECT_EQ(take(), (std::vector<std::string>{"c.start", "c.update"}));
}

TEST_F(LifecycleTest, ObjectDestroyedInItsAwakeNeverStarts) {
    ASSERT_EQ(h.loadSceneText(R"({"objects": [
        {"name": "S", "components": [{"type": "test.SelfDestroyer", "label": "s"}]}
    ]})"),
              "");
    h.runFrames(3);
    // The object was marked before it could be enabled, so there is no onEnable and hence no
    // onDisable to match it. It did wake, so onDestroy still runs.
    EXPECT_EQ(take(), (std::vector<std::string>{"s.awake", "s.onDestroy"}));
    EXPECT_EQ(h.find("S"), nullptr);
}

TEST_F(LifecycleTest, DeactivatingStopsCoroutinesButNotNamedOperations) {
    ASSERT_EQ(h.loadSceneText(
                  R"({"objects": [{"name": "C", "components": [{"type": "test.Clocked"}]}]})"),
              "");
    auto* c = h.component<coretest::Clocked>("C");
    // The routine runs up to its first wait inside this call, which is why "routine-begin" is
    // recorded even though the object is hidden right after.
    c->startCoroutine(c->Routine());
    c->invoke("Other", 1.0f);
    h.find("C")->setActive(false);
    h.runSeconds(2);
    // The one-second operation falls due within the two seconds and runs on the hidden object,
    // while the routine gets no further than its beginning.
    EXPECT_EQ(c->calls, (std::vector<std::string>{"routine-begin", "Other@1.000000"}));
}

TEST_F(LifecycleTest, ThrowingCallbackIsLoggedAndOthersGoOn) {
    ASSERT_EQ(h.loadSceneText(R"({"objects": [
        {"name": "A", "components": [{"type": "test.Recorder", "label": "a", "throwInUpdate": true}]},
        {"name": "B", "components": [{"type": "test.Recorder", "label": "b"}]}
    ]})"),
              "");
    h.runFrames(2);
    // The line names the component type, the object, the callback and the exception's text.
    EXPECT_TRUE(h.logged(LogLevel::Error, "test.Recorder on 'A' threw in update: boom"));
    auto j = take();
    // A throws ahead of B in both frames, so two updates of B show that the pass went on each
    // time. Counting leaves the other journal entries out of it.
    EXPECT_EQ(std::count(j.begin(), j.end(), "b.update"), 2);
}

TEST_F(LifecycleTest, DeadRefThrowsMissingObjectWhichIsLoggedOrCaught) {
    ASSERT_EQ(h.loadSceneText(R"({"objects": [
        {"name": "D", "components": [{"type": "test.DeadRefCaller"}]}
    ]})"),
              "");
    h.runFrames(1);
    EXPECT_TRUE(h.logged(LogLevel::Error, "test.DeadRefCaller on 'D' threw in update"));
    EXPECT_TRUE(
        h.logged(LogLevel::Error, "the test.Recorder this reference points at was never set"))
        << "a readable type name, not a mangled one";
    auto* d = h.component<DeadRefCaller>("D");
    // The same component is used again: its throw in the previous frame did not switch it off, so
    // update is called once more.
    d->catchIt = true;
    h.runFrames(1);
    EXPECT_TRUE(d->caught);
}

TEST_F(LifecycleTest, RefsNeverReachANewObject) {
    GameObject& first = createGameObject("first");
    Ref<GameObject> stale = &first;
    destroy(first);
    h.runFrames(1);
    // A hundred new objects give the freed place a good chance of being used again. The old
    // reference must stay empty even then.
    for (int i = 0; i < 100; ++i)
        createGameObject("new" + std::to_string(i));
    EXPECT_FALSE(stale);
    EXPECT_EQ(stale.get(), nullptr);
}

// A build list of plain scenes, so scene loading is tested apart from the game's scenes.
class SceneLoadTest : public ::testing::Test {
protected:
    SceneLoadTest() : h(options()) {}
    // Runs while the fixture is being constructed, because the harness needs the finished assets
    // directory as its argument.
    engine::testing::HarnessOptions options() {
        // A scene's build index is its place in this list, counted from 0, so "match" is 3.
        dir.write("build.json",
                  R"({"identifier": "test.app", "scenes": ["start", "menu", "other", "match"]})");
        // Each scene holds one object named after it, so "menu" holds In_menu, and finding that
        // object tells which scene is loaded.
        for (const char* s : {"start", "menu", "other", "match"})
            dir.write(std::string("scenes/") + s + ".json",
                      std::string(R"({"objects": [{"name": "In_)") + s + R"("}]})");
        return {.assetsDir = dir.root()};
    }
    // Must stay declared above h: members are built in this order, and options() writes into dir
    // before h exists. On the way out h goes first, while the files are still there.
    coretest::AssetDir dir;
    engine::testing::Harness h;
};

TEST_F(SceneLoadTest, KeptObjectsSurviveSceneLoads) {
    ASSERT_EQ(h.loadSceneFile("start"), "");
    GameObject& keep = createGameObject("Keeper");
    GameObject& gone = createGameObject("Gone");
    SceneManager::dontDestroyOnLoad(keep);
    Ref<GameObject> goneRef = &gone, keepRef = &keep;
    // Both requests only wait for the frame to run; the second replaces the first, so "menu" is
    // not loaded at all.
    SceneManager::loadScene("menu");
    SceneManager::loadScene(3); // the last request of a frame wins
    h.runFrames(1);
    EXPECT_EQ(SceneManager::activeScene().name(), "match");
    EXPECT_EQ(SceneManager::activeScene().buildIndex(), 3);
    EXPECT_TRUE(keepRef);
    EXPECT_FALSE(goneRef);
    // Compares addresses: the kept object is the same one, not a copy made for the new scene.
    EXPECT_EQ(GameObject::find("Keeper"), &keep);
    EXPECT_NE(GameObject::find("In_match"), nullptr);
    keep.addComponent<Recorder>();
    EXPECT_EQ(findObjectOfType<Recorder>(), keep.getComponent<Recorder>());
    keep.setActive(false);
    // The plain search passes over components on inactive objects; the true argument below
    // includes them.
    EXPECT_EQ(findObjectOfType<Recorder>(), nullptr);
    EXPECT_EQ(findObjectsOfType<Recorder>(true).size(), 1u);
    EXPECT_EQ(GameObject::find("In_start"), nullptr);
    SceneManager::loadScene("nowhere");
    // An unknown name is refused inside the call, with no frame needed.
    EXPECT_TRUE(h.logged(LogLevel::Error, "'nowhere' couldn't be loaded"));
    auto scenes = h.events("scene");
    // One event for "start" and one for "match"; neither the replaced request nor the refused one
    // leaves an event.
    ASSERT_EQ(scenes.size(), 2u);
    EXPECT_EQ(scenes[1]["name"], "match");
}

// A quit in the frame of a scene load ends the run before the next frame's routines step.
TEST_F(SceneLoadTest, ARoutineStillWaitingWhenItsSceneGoesLeavesNothingForTheShutdown) {
    ASSERT_EQ(h.loadSceneFile("start"), "");
    auto& waiting = createGameObject("Waiting").addComponent<coretest::Clocked>();
    // Leaves the routine suspended at its first wait, owned by a component that goes away with the
    // "start" scene.
    waiting.startCoroutine(waiting.Routine());
    SceneManager::loadScene("menu");
    h.runFrames(1);
    EXPECT_EQ(SceneManager::activeScene().name(), "menu");
    // The fixture's harness shuts the engine down here, unloading the menu.
}

TEST_F(SceneLoadTest, AsyncLoadSpreadsOverThreeFramesAndOutlivesItsScene) {
    ASSERT_EQ(h.loadSceneFile("start"), "");
    auto op = SceneManager::loadSceneAsync("menu");
    EXPECT_FALSE(op->isDone());
    // Two frames end with the load under way, so one is drawn with its progress.
    for (int frame = 0; frame < 2; ++frame) {
        h.runFrames(1);
        EXPECT_GT(op->progress(), 0.0f);
        EXPECT_LT(op->progress(), 1.0f);
        EXPECT_FALSE(op->isDone());
        EXPECT_EQ(SceneManager::activeScene().name(), "start");
    }
    // The third frame completes the load and switches scenes; until then the old scene stays the
    // active one.
    h.runFrames(1);
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(op->progress(), 1.0f);
    EXPECT_EQ(op->error(), "");
    EXPECT_EQ(SceneManager::activeScene().name(), "menu");
}

// A refused background load ends at once with its reason, so no routine or panel waits
// for it forever, and the scene that was there stays.
TEST_F(SceneLoadTest, ARefusedAsyncLoadEndsWithItsReason) {
    ASSERT_EQ(h.loadSceneFile("start"), "");
    // Three ways to be refused: a name not in the list, an index past the last one (3), and a path
    // in place of a listed name.
    for (auto op : {SceneManager::loadSceneAsync("nowhere"), SceneManager::loadSceneAsync(99),
                    SceneManager::loadSceneAsync("../start")}) {
        EXPECT_TRUE(op->isDone());
        EXPECT_FALSE(op->error().empty());
        // A refused load is done too, so isDone alone doesn't mean success: the error text and a
        // progress below 1 tell them apart.
        EXPECT_LT(op->progress(), 1.0f);
    }
    // Runs as many frames as a good load takes, to show that no scene change follows late.
    h.runFrames(3);
    EXPECT_EQ(SceneManager::activeScene().name(), "start");
}

// The log and trace stand below the objects and the engine: a line names its object or
// component through the object itself, and reaches the running engine's trace.
TEST_F(LifecycleTest, LogLinesNameTheirObjectOrComponentInTheCaptureAndTheTrace) {
    ASSERT_EQ(h.loadSceneText(R"({"objects": [
        {"name": "P", "children": [
            {"name": "C", "components": [{"type": "test.Recorder", "label": "c"}]}]}
    ]})"),
              "");
    auto* c = h.component<Recorder>("P/C");
    ASSERT_NE(c, nullptr);
    Log::warning("about the recorder", c);
    Log::info("about the parent", h.find("P"));
    Log::info("about nothing");
    const auto& lines = h.logs();
    ASSERT_GE(lines.size(), 3u);
    // Counted from the end, so lines logged earlier don't matter. A component gives its type and
    // its object's path, an object only its path.
    EXPECT_EQ(lines[lines.size() - 3].context, "test.Recorder on 'P/C'");
    EXPECT_EQ(lines[lines.size() - 2].context, "P");
    EXPECT_EQ(lines.back().context, "");
    auto logs = h.events("log");
    ASSERT_GE(logs.size(), 3u);
    EXPECT_EQ(logs[logs.size() - 3]["context"], "test.Recorder on 'P/C'");
    EXPECT_EQ(logs[logs.size() - 2]["context"], "P");
    // With no object given, the trace leaves the key out, whereas the captured line holds an empty
    // string.
    EXPECT_FALSE(logs.back().contains("context"));
}

// An engine made while another runs hands the trace, time and world back when it ends.
TEST_F(LifecycleTest, AnInnerEngineHandsTheTraceAndWorldBack) {
    ASSERT_EQ(h.loadSceneText(R"({"objects": [{"name": "A"}]})"), "");
    // Brings the outer engine to frame 3, the number checked in its trace at the end.
    h.runFrames(3);
    {
        // The inner engine takes over the trace and the world until this block closes.
        engine::testing::Harness inner;
        ASSERT_EQ(inner.loadSceneText(R"({"objects": [{"name": "B"}]})"), "");
        Trace::event("inner");
        EXPECT_EQ(inner.events("inner").size(), 1u);
        EXPECT_EQ(GameObject::find("A"), nullptr);
        EXPECT_NE(GameObject::find("B"), nullptr);
    }
    Trace::event("outer");
    createGameObject("Made");
    EXPECT_EQ(h.events("inner").size(), 0u);
    ASSERT_EQ(h.events("outer").size(), 1u);
    // The inner engine ran no frames of its own, and the outer count is still 3 after it ends.
    EXPECT_EQ(h.events("outer")[0]["f"], 3);
    EXPECT_NE(GameObject::find("A"), nullptr);
    EXPECT_NE(GameObject::find("Made"), nullptr);
    EXPECT_EQ(GameObject::find("B"), nullptr);
}

TEST(LogWindow, KeepsTheRecentLinesWithinTwiceTheWindow) {
    // The log's window is shared by the whole process, so the old value is kept and put back at
    // the end.
    const std::size_t before = Log::window();
    Log::setEcho(false);
    Log::clear();
    Log::setWindow(10);
    for (int i = 0; i < 1000; ++i) {
        Log::info("line " + std::to_string(i));
        // Checked after every line, because the log may grow past the window between trims but not
        // past twice its size, here 20.
        ASSERT_LE(Log::lines().size(), 20u) << i;
    }
    EXPECT_GE(Log::lines().size(), 10u);
    EXPECT_EQ(Log::lines().back().text, "line 999");
    // The last ten lines are 990 to 999, so 990 is the oldest that must be kept. With at most 20
    // lines held, nothing before 980 can remain.
    EXPECT_TRUE(Log::contains(LogLevel::Info, "line 990"));
    EXPECT_FALSE(Log::contains(LogLevel::Info, "line 500"));
    Log::setWindow(before);
    Log::clear();
}

} // namespace
