// The frame and the object lifecycle, in one place.
//
// A frame runs these steps, in this order:
//   1. platform events become this frame's input (Subsystem::beginFrame);
//   2. time advances: unscaledDeltaTime is the frame time, deltaTime = it * timeScale;
//   3. start for every component that has not started and is enabled;
//   4. fixed steps of 0.02 s of scaled time: fixedUpdate, then Subsystem::fixedStep (one
//      physics step with its contact and trigger reports);
//   5. interface events (Subsystem::beforeUpdate), then update;
//   6. due named operations, then coroutines whose wait is over;
//   7. Subsystem::advance: navigation agents, animators, tweens, audio;
//   8. lateUpdate;
//   9. destruction of the objects marked this frame; a requested scene load replaces the
//      scene; the preference store writes itself if changed; quit takes effect;
//  10. drawing (Subsystem::draw, window only).
//
// Object lifecycle: awake runs once, when an object is first active (at creation or scene
// load, or when it is first shown); onEnable/onDisable on every change of active or enabled;
// start once, before the first update, waiting until the component is enabled; onDisable
// and onDestroy when destroyed at step 9. Callbacks run in creation order. Every callback
// runs inside guarded(), so an exception is logged and the frame goes on.
#include "engine/core/Engine.hpp"

#include "engine/assets/Assets.hpp"
#include "engine/core/Behaviour.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Reflection.hpp"
#include "engine/core/SceneBuilder.hpp"
#include "engine/core/Transform.hpp"
#include "engine/platform/DeviceBridge.hpp"
#include "engine/platform/Screen.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace engine {

namespace {
Engine* currentEngine = nullptr;
constexpr double dueEpsilon = 1e-6;
} // namespace

struct Engine::Invoke {
    Handle owner;
    const OperationInfo* op = nullptr;
    double start = 0; // game time when scheduled
    double first = 0;
    double rate = 0;
    std::uint64_t calls = 0; // repetitions already run
    bool repeating = false;
    std::uint64_t sequence = 0;
    std::uint64_t sinceFrame = 0;
    bool cancelled = false;
    [[nodiscard]] double due() const { return start + first + double(calls) * rate; }
};

// The owner is a plain pointer: a routine is stopped, and its frame freed, before its
// owner goes (deactivation, destruction).
struct Engine::Routine {
    CoroutineId id = 0;
    Component* owner = nullptr;
    Coroutine co;
    bool stopped = false;
};

namespace {
struct LaterFirst {
    template <class P> bool operator()(const P& a, const P& b) const {
        double da = a->due(), db = b->due();
        return da != db ? da > db : a->sequence > b->sequence;
    }
};
} // namespace

struct Engine::DelayedDestroy {
    Handle target;
    double due = 0;
};

Engine::Engine(EngineSettings settings) : settings_(std::move(settings)) {
    previous_ = currentEngine;
    currentEngine = this;
    previousTime_ = detail::currentTime;
    detail::currentTime = &time_;
    Log::setEcho(settings_.echoLog);
    Log::clear();

    prefs_ = settings_.prefs ? std::move(settings_.prefs) : std::make_unique<PrefsStore>();
    if (settings_.clock) {
        clock_ = settings_.clock;
        manualClock_ = std::dynamic_pointer_cast<ManualClock>(clock_);
    } else {
        manualClock_ = std::make_shared<ManualClock>();
        clock_ = manualClock_;
    }
    wallClock_ = settings_.wallClock ? settings_.wallClock : std::make_shared<SystemWallClock>();
    clockStart_ = clock_->now();
    random_.engine.seed(settings_.seed);
    time_.fixedDeltaTime = 0.02f;

    Screen::setSize(settings_.screenWidth, settings_.screenHeight);
    Screen::setDpi(settings_.dpi);
    Screen::setSleepTimeout(Screen::SystemSetting);
    DeviceBridge::setInstalledPackages(settings_.installedPackages);

    Registry::instance().add<Transform>("Transform").op("SetActive", &Transform::setObjectActive);
    kept_ = std::make_unique<Scene>("DontDestroyOnLoad", -1);
    active_ = std::make_unique<Scene>("", -1);

    if (prefs_->file()) {
        auto r = prefs_->load();
        if (!r.ok)
            Log::error("The preference file " + prefs_->file()->string() + " could not be read (" +
                       r.error + "); it was kept as " + r.keptAs.string() +
                       " and the game starts from defaults.");
    }
}

Engine::~Engine() {
    shutdown();
    kept_.reset();
    active_.reset();
    while (!subsystems_.empty())
        subsystems_.pop_back();
    trace_.close();
    currentEngine = previous_;
    detail::currentTime = previousTime_;
}

Engine& Engine::current() {
    assert(currentEngine && "no engine is running: create an Engine (or a testing::Harness)");
    return *currentEngine;
}

Engine* Engine::tryCurrent() {
    return currentEngine;
}

void Engine::shutdown() {
    if (shutDown_)
        return;
    shutDown_ = true;
    if (auto err = prefs_->flush(); !err.empty())
        Log::error("Could not write the preference file: " + err);
    unloadActive();
    // Kept objects end too, in reverse order of creation.
    std::vector<GameObject*> roots = kept_->rootObjects();
    for (auto it = roots.rbegin(); it != roots.rend(); ++it)
        markDestroyed(**it);
    destroyQueue_.clear();
    componentDestroyQueue_.clear();
    for (auto it = roots.rbegin(); it != roots.rend(); ++it)
        destroyNow(**it);
    compactLists();
}

// ---------------------------------------------------------------- build list, scenes

std::string Engine::loadBuildList() {
    auto file = settings_.assetsDir / "build.json";
    JsonFile f = readJsonFile(file);
    if (!f.ok())
        return file.string() + ": " + f.error;
    const auto& j = f.value;
    if (!j.is_object() || !j.contains("scenes") || !j["scenes"].is_array())
        return file.string() + ": /scenes: expected a list of scene names";
    buildList_.clear();
    for (std::size_t i = 0; i < j["scenes"].size(); ++i) {
        const auto& s = j["scenes"][i];
        if (!s.is_string())
            return file.string() + ": /scenes/" + std::to_string(i) + ": expected a scene name";
        buildList_.push_back(s.get<std::string>());
    }
    if (j.contains("identifier") && j["identifier"].is_string())
        identifier_ = j["identifier"].get<std::string>();
    return {};
}

int Engine::buildIndexOf(std::string_view name) const {
    for (std::size_t i = 0; i < buildList_.size(); ++i)
        if (buildList_[i] == name)
            return int(i);
    return -1;
}

std::string Engine::loadSceneNow(std::string_view name) {
    SceneRequest r;
    r.name = std::string(name);
    r.buildIndex = buildIndexOf(name);
    return performSceneLoad(r);
}

std::string Engine::loadSceneFromJson(const nlohmann::json& doc, std::string name,
                                      std::string file) {
    return buildScene(doc, name, buildIndexOf(name), file);
}

void Engine::requestScene(SceneRequest request) {
    if (request.name.empty()) {
        if (request.buildIndex < 0 || request.buildIndex >= int(buildList_.size())) {
            Log::error("Scene with build index " + std::to_string(request.buildIndex) +
                       " couldn't be loaded because it is not in the build list.");
            return;
        }
        request.name = buildList_[std::size_t(request.buildIndex)];
    } else {
        request.buildIndex = buildIndexOf(request.name);
        std::error_code ec;
        if (request.buildIndex < 0 &&
            !std::filesystem::exists(settings_.assetsDir / "scenes" / (request.name + ".json"),
                                     ec)) {
            Log::error("Scene '" + request.name +
                       "' couldn't be loaded because it is not in the build list.");
            return;
        }
    }
    if (request.async)
        asyncLoads_.push_back(std::move(request));
    else
        pendingScene_ = std::move(request); // the last request of a frame wins
}

std::string Engine::performSceneLoad(SceneRequest& request) {
    auto file = settings_.assetsDir / "scenes" / (request.name + ".json");
    JsonFile f = readJsonFile(file);
    if (!f.ok()) {
        std::string err = file.string() + ": /: " + f.error;
        Log::error("Scene '" + request.name + "' did not load: " + err);
        return err;
    }
    return buildScene(f.value, request.name, request.buildIndex, file.string());
}

std::string Engine::buildScene(const nlohmann::json& doc, const std::string& name, int index,
                               const std::string& file) {
    auto scene = std::make_unique<Scene>(name, index);
    SceneBuilder builder(*scene, file);
    if (auto err = builder.buildScene(doc); !err.empty()) {
        Log::error("Scene '" + name + "' did not load: " + err);
        return err;
    }
    unloadActive();
    active_ = std::move(scene);
    for (auto& s : subsystems_)
        s->sceneBuilt(*active_);
    // Traced before the objects wake, so what they do reads as part of the new scene.
    trace_.emit("scene", {{"name", name}, {"index", index}});
    for (GameObject* root : active_->rootObjects())
        bringToLife(*root);
    for (auto& s : subsystems_)
        s->sceneLoaded(*active_);
    return {};
}

void Engine::unloadActive() {
    if (!active_)
        return;
    for (auto& s : subsystems_)
        s->sceneUnloading(*active_);
    std::vector<GameObject*> roots = active_->rootObjects();
    for (GameObject* r : roots)
        markDestroyed(*r);
    std::vector<Handle> handles;
    for (GameObject* r : roots)
        handles.push_back(r->handle());
    // Callbacks first for every object, then one sweep: a scene of thousands of objects
    // goes in linear time.
    unloading_ = true;
    for (Handle h : handles)
        if (auto* o = static_cast<GameObject*>(ObjectTable::find(h)))
            destroyNow(*o, false);
    unloading_ = false;
    // Anything made during those callbacks goes too.
    for (auto& o : active_->objects_) {
        o->destroyed_ = true;
        for (auto& c : o->components_) {
            c->destroyed_ = true;
            c->runnable_ = false;
        }
    }
    // A stopped routine stays listed until the next coroutine step, and its owner may be
    // gone by now (a scene replaced in this very frame): only live ones are looked at.
    for (auto& r : routines_)
        if (!r.stopped && r.owner->destroyed_)
            endRoutine(r);
    compactLists();
    active_->objects_.clear();
}

void Engine::keep(GameObject& object) {
    if (object.transform().parent()) {
        Log::warning("dontDestroyOnLoad only works for root objects; '" + object.path() +
                     "' has a parent.");
        return;
    }
    kept_->adopt(object);
}

void Engine::forEachObject(const std::function<void(GameObject&)>& visit) const {
    for (const auto& o : kept_->objects())
        visit(*o);
    for (const auto& o : active_->objects())
        visit(*o);
}

// ---------------------------------------------------------------- subsystems

void Engine::addSubsystem(std::unique_ptr<Subsystem> subsystem) {
    Subsystem* raw = subsystem.get();
    subsystemByType_[typeid(*raw)] = raw;
    subsystems_.push_back(std::move(subsystem));
    std::stable_sort(subsystems_.begin(), subsystems_.end(),
                     [](const auto& a, const auto& b) { return a->order() < b->order(); });
}

// ---------------------------------------------------------------- lifecycle

void Engine::registerComponent(Component& c) {
    c.sequence_ = nextSequence();
    if (c.hooks_ & HookUpdate)
        updateList_.push_back(&c);
    if (c.hooks_ & HookFixedUpdate)
        fixedList_.push_back(&c);
    if (c.hooks_ & HookLateUpdate)
        lateList_.push_back(&c);
    if (!dynamic_cast<Transform*>(&c)) {
        startList_.push_back(&c);
        c.startQueued_ = true;
    }
}

void Engine::componentAttached(Component& c) {
    registerComponent(c);
    GameObject& o = c.gameObject();
    if (o.live_ && o.activeInHierarchy_)
        wake(c);
}

void Engine::wake(Component& c) {
    GameObject& o = c.gameObject();
    if (!c.awoken_) {
        c.awoken_ = true;
        guarded(c, "awake", [&] { c.awake(); });
    }
    // An object destroyed in an awake gets no further calls but its onDestroy.
    if (c.enabled_ && !c.wasEnabled_ && !c.destroyed_ && !o.destroyed_ && o.activeInHierarchy_) {
        c.wasEnabled_ = true;
        guarded(c, "onEnable", [&] { c.onEnable(); });
    }
}

void Engine::bringToLife(GameObject& root) {
    std::vector<GameObject*> order{&root};
    for (std::size_t i = 0; i < order.size(); ++i)
        for (Transform* c : order[i]->transform().children())
            order.push_back(&c->gameObject());
    for (GameObject* o : order) {
        o->live_ = true;
        for (auto& c : o->components_)
            registerComponent(*c);
    }
    root.refreshActive(false);
    for (GameObject* o : order) {
        if (!o->activeInHierarchy_ || o->destroyed_)
            continue;
        activeChanged(*o, true);
    }
}

void Engine::activeChanged(GameObject& o, bool nowActive) {
    for (auto& c : o.components_)
        c->refreshRunnable();
    // Index loop: a callback may add components to this object.
    for (std::size_t i = 0; i < o.components_.size(); ++i) {
        Component& c = *o.components_[i];
        if (c.destroyed_)
            continue;
        if (nowActive) {
            if (!o.activeInHierarchy_)
                return; // a callback hid the object again
            wake(c);
        } else {
            if (c.wasEnabled_) {
                c.wasEnabled_ = false;
                guarded(c, "onDisable", [&] { c.onDisable(); });
            }
            stopCoroutines(c);
        }
    }
}

void Engine::enabledChanged(Component& c, bool nowEnabled) {
    GameObject& o = c.gameObject();
    if (!o.live_ || !o.activeInHierarchy_ || c.destroyed_)
        return;
    if (nowEnabled && !c.wasEnabled_) {
        wake(c);
    } else if (!nowEnabled && c.wasEnabled_) {
        c.wasEnabled_ = false;
        guarded(c, "onDisable", [&] { c.onDisable(); });
    }
}

void Engine::markDestroyed(GameObject& object) {
    if (object.destroyed_)
        return;
    std::vector<GameObject*> subtree{&object};
    for (std::size_t i = 0; i < subtree.size(); ++i) {
        subtree[i]->destroyed_ = true;
        for (auto& c : subtree[i]->components_)
            c->refreshRunnable();
        for (Transform* c : subtree[i]->transform().children())
            subtree.push_back(&c->gameObject());
    }
    destroyQueue_.push_back(object.handle());
}

void Engine::markDestroyed(Component& component) {
    if (component.destroyed_ || component.gameObject().destroyed_)
        return;
    componentDestroyQueue_.push_back(component.handle());
    // Marked at once so no further callback reaches it.
    component.destroyed_ = true;
    component.refreshRunnable();
}

void Engine::scheduleDestroy(Object& target, double delay) {
    delayedDestroys_.push_back({target.handle(), time_.time + delay});
}

void Engine::destroyComponentNow(Component& c) {
    if (c.wasEnabled_) {
        c.wasEnabled_ = false;
        guarded(c, "onDisable", [&] { c.onDisable(); });
    }
    if (c.awoken_)
        guarded(c, "onDestroy", [&] { c.onDestroy(); });
    if (!unloading_)
        stopCoroutines(c);
}

void Engine::destroyNow(GameObject& root, bool freeNow) {
    std::vector<GameObject*> order{&root};
    for (std::size_t i = 0; i < order.size(); ++i)
        for (Transform* c : order[i]->transform().children())
            order.push_back(&c->gameObject());
    for (GameObject* o : order) {
        if (!o->live_)
            continue;
        for (std::size_t i = 0; i < o->components_.size(); ++i) {
            Component& c = *o->components_[i];
            c.destroyed_ = true;
            c.runnable_ = false;
            destroyComponentNow(c);
        }
    }
    if (!freeNow)
        return;
    listsDirty_ = true;
    compactLists();
    root.transform().detachFromParent();
    Scene& scene = root.scene();
    // Children before parents, so no pointer to a freed parent is left behind.
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        scene.release(**it).reset();
}

void Engine::compactLists() {
    auto gone = [](Component* c) { return c->destroyed_; };
    std::erase_if(updateList_, gone);
    std::erase_if(fixedList_, gone);
    std::erase_if(lateList_, gone);
    std::erase_if(startList_, [](Component* c) { return c->destroyed_ || c->started_; });
    listsDirty_ = false;
}

void Engine::reportThrow(Component& component, const char* callback, const char* what) {
    Log::error(component.describe() + " threw in " + callback + ": " + what, &component);
}

void Engine::sendCollision(GameObject& object, bool enter, const Collision& collision) {
    for (std::size_t i = 0; i < object.components_.size(); ++i) {
        Component& c = *object.components_[i];
        if (!c.isActiveAndEnabled())
            continue;
        if (enter)
            guarded(c, "onCollisionEnter", [&] { c.onCollisionEnter(collision); });
        else
            guarded(c, "onCollisionExit", [&] { c.onCollisionExit(collision); });
    }
}

void Engine::sendTrigger(GameObject& object, TriggerPhase phase, Collider& other) {
    for (std::size_t i = 0; i < object.components_.size(); ++i) {
        Component& c = *object.components_[i];
        if (!c.isActiveAndEnabled())
            continue;
        switch (phase) {
        case TriggerPhase::Enter:
            guarded(c, "onTriggerEnter", [&] { c.onTriggerEnter(other); });
            break;
        case TriggerPhase::Stay:
            guarded(c, "onTriggerStay", [&] { c.onTriggerStay(other); });
            break;
        case TriggerPhase::Exit:
            guarded(c, "onTriggerExit", [&] { c.onTriggerExit(other); });
            break;
        }
    }
}

// ---------------------------------------------------------------- the frame

void Engine::runFrame() {
    // 1. input and platform events
    for (auto& s : subsystems_)
        s->beginFrame();
    // 2. time
    advanceTime();
    // 3. start
    stepStart();
    // 4. fixed steps
    stepFixed();
    // 5. interface events, then update
    for (auto& s : subsystems_)
        s->beforeUpdate();
    stepUpdate(HookUpdate);
    // 6. named operations, then coroutines
    stepInvokes();
    stepCoroutines();
    // 7. agents, animators, tweens, audio
    for (auto& s : subsystems_)
        s->advance(time_.deltaTime, time_.unscaledDeltaTime);
    // 8. late update
    stepUpdate(HookLateUpdate);
    // 9. end of frame
    stepEndOfFrame();
    // 10. drawing
    for (auto& s : subsystems_)
        s->draw();
}

void Engine::advanceTime() {
    TimeState& t = time_;
    ++t.frameCount;
    double dt;
    if (settings_.fixedFrameTime) {
        dt = settings_.frameTime;
        if (manualClock_ && t.frameCount > 1)
            manualClock_->advance(dt);
    } else {
        double now = clock_->now() - clockStart_;
        dt = t.frameCount > 1 ? std::clamp(now - t.realtime, 0.0, settings_.maxDeltaTime)
                              : settings_.frameTime;
    }
    t.realtime = clock_->now() - clockStart_;
    t.unscaledDeltaTime = float(dt);
    t.deltaTime = float(dt * t.timeScale);
    if (t.frameCount > 1) {
        t.unscaledTime += dt;
        // Compensated sum, so game time does not drift over long runs.
        double y = dt * double(t.timeScale) - t.timeCarry;
        double sum = t.time + y;
        t.timeCarry = (sum - t.time) - y;
        t.time = sum;
    }
}

void Engine::setTimeScale(float scale) {
    if (scale < 0)
        scale = 0;
    if (scale == time_.timeScale)
        return;
    time_.timeScale = scale;
    trace_.emit("timescale", {{"value", scale}});
}

void Engine::stepStart() {
    // Index loop: start() may create components, which start in this pass too.
    for (std::size_t i = 0; i < startList_.size(); ++i) {
        Component* c = startList_[i];
        if (c->started_ || c->destroyed_ || !c->isActiveAndEnabled())
            continue;
        c->started_ = true;
        c->refreshRunnable();
        guarded(*c, "start", [&] { c->start(); });
    }
    std::erase_if(startList_, [](Component* c) { return c->started_ || c->destroyed_; });
}

void Engine::stepFixed() {
    TimeState& t = time_;
    // Guards against a spiral after a long stall: at most one third of a second per frame.
    int budget = int(std::ceil(settings_.maxDeltaTime / t.fixedDeltaTime)) + 1;
    while (budget-- > 0 && double(t.fixedSteps + 1) * t.fixedDeltaTime <= t.time + dueEpsilon) {
        ++t.fixedSteps;
        t.fixedTime = double(t.fixedSteps) * t.fixedDeltaTime;
        t.inFixedStep = true;
        std::size_t n = fixedList_.size();
        for (std::size_t i = 0; i < n; ++i) {
            Component* c = fixedList_[i];
            if (c->runnable_)
                guarded(*c, "fixedUpdate", [&] { c->fixedUpdate(); });
        }
        for (auto& s : subsystems_)
            s->fixedStep(t.fixedDeltaTime);
        t.inFixedStep = false;
    }
    if (budget < 0)
        t.fixedSteps = std::uint64_t(t.time / t.fixedDeltaTime);
}

void Engine::stepUpdate(unsigned hook) {
    auto& list = hook == HookUpdate ? updateList_ : lateList_;
    const char* name = hook == HookUpdate ? "update" : "lateUpdate";
    std::size_t n = list.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        if (!c->runnable_)
            continue;
        if (hook == HookUpdate)
            guarded(*c, name, [&] { c->update(); });
        else
            guarded(*c, name, [&] { c->lateUpdate(); });
    }
}

// ---------------------------------------------------------------- named operations

void Engine::pushInvoke(std::unique_ptr<Invoke> inv) {
    invokes_.push_back(std::move(inv));
    std::push_heap(invokes_.begin(), invokes_.end(), LaterFirst{});
}

void Engine::scheduleInvoke(Behaviour& owner, const OperationInfo& op, double delay, double rate,
                            bool repeating) {
    auto inv = std::make_unique<Invoke>();
    inv->owner = owner.handle();
    inv->op = &op;
    inv->start = time_.time;
    inv->first = std::max(0.0, delay);
    inv->rate = rate;
    inv->repeating = repeating;
    inv->sequence = nextSequence();
    inv->sinceFrame = time_.frameCount;
    pushInvoke(std::move(inv));
}

void Engine::cancelInvokes(const Behaviour& owner, std::string_view name) {
    auto matches = [&](const Invoke& inv) {
        return !inv.cancelled && inv.owner == owner.handle() &&
               (name.empty() || inv.op->name == name);
    };
    for (auto& inv : invokes_)
        if (matches(*inv)) {
            inv->cancelled = true;
            ++cancelledInHeap_;
        }
    for (auto& inv : dueNow_)
        if (matches(*inv))
            inv->cancelled = true;
    // Long-delayed cancelled entries would otherwise linger until their due time.
    if (cancelledInHeap_ > 64 && cancelledInHeap_ * 2 > invokes_.size()) {
        std::erase_if(invokes_, [](const auto& inv) { return inv->cancelled; });
        std::make_heap(invokes_.begin(), invokes_.end(), LaterFirst{});
        cancelledInHeap_ = 0;
    }
}

bool Engine::hasInvoke(const Behaviour& owner, std::string_view name) const {
    auto matches = [&](const auto& inv) {
        return !inv->cancelled && inv->owner == owner.handle() &&
               (name.empty() || inv->op->name == name);
    };
    return std::any_of(invokes_.begin(), invokes_.end(), matches) ||
           std::any_of(dueNow_.begin(), dueNow_.end(), matches);
}

void Engine::stepInvokes() {
    const double now = time_.time;
    const std::uint64_t frame = time_.frameCount;
    // Only what was pending when the step began, and only what began before this frame.
    std::vector<std::unique_ptr<Invoke>> tooNew;
    while (!invokes_.empty() && invokes_.front()->due() <= now + dueEpsilon) {
        std::pop_heap(invokes_.begin(), invokes_.end(), LaterFirst{});
        auto inv = std::move(invokes_.back());
        invokes_.pop_back();
        if (inv->cancelled) {
            --cancelledInHeap_;
            continue;
        }
        if (inv->sinceFrame >= frame)
            tooNew.push_back(std::move(inv));
        else
            dueNow_.push_back(std::move(inv)); // popped in (due, sequence) order
    }
    for (auto& inv : tooNew)
        pushInvoke(std::move(inv));

    for (std::size_t i = 0; i < dueNow_.size(); ++i) {
        Invoke& inv = *dueNow_[i];
        if (inv.cancelled)
            continue;
        auto* owner = static_cast<Component*>(ObjectTable::find(inv.owner));
        if (!owner || owner->destroyed_ || owner->gameObject().isDestroyed()) {
            inv.cancelled = true;
            continue;
        }
        // A one-shot is spent before it runs; a repetition counts its call first, so
        // cancelInvoke() from inside the call ends it but keeps what the call schedules.
        if (inv.repeating)
            ++inv.calls;
        else
            inv.cancelled = true;
        const OperationInfo* op = inv.op;
        guarded(*owner, ("invoke '" + op->name + "'").c_str(), [&] { op->call(*owner, Value{}); });
    }
    for (auto& inv : dueNow_)
        if (!inv->cancelled)
            pushInvoke(std::move(inv));
    dueNow_.clear();
}

// ---------------------------------------------------------------- coroutines

CoroutineId Engine::addCoroutine(Behaviour& owner, Coroutine routine) {
    if (!routine.valid())
        return 0;
    auto& promise = routine.promise();
    if (promise.error) {
        reportRoutineError(owner, promise.error);
        return 0;
    }
    if (routine.done())
        return 0;
    if (!owner.gameObject().activeInHierarchy() || owner.destroyed_) {
        Log::warning("Coroutine couldn't be started because '" + owner.gameObject().path() +
                         "' is inactive.",
                     &owner);
        return 0;
    }
    Routine r;
    r.id = ++nextRoutineId_;
    r.owner = &owner;
    r.co = std::move(routine);
    routines_.push_back(std::move(r));
    ++owner.routineCount_;
    return nextRoutineId_;
}

void Engine::endRoutine(Routine& r) {
    if (!r.stopped) {
        r.stopped = true;
        --r.owner->routineCount_;
    }
    if (r.id != runningRoutine_)
        r.co = Coroutine(); // frees the frame now, while its owner still exists
}

void Engine::stopCoroutine(const Behaviour& owner, CoroutineId id) {
    for (auto& r : routines_)
        if (r.id == id && r.owner == &owner)
            endRoutine(r);
}

void Engine::stopCoroutines(const Component& owner) {
    if (owner.routineCount_ == 0)
        return;
    for (auto& r : routines_)
        if (r.owner == &owner)
            endRoutine(r);
}

bool Engine::coroutineRunning(CoroutineId id) const {
    for (const auto& r : routines_)
        if (r.id == id)
            return !r.stopped && !r.co.done();
    return false;
}

bool Engine::waitOver(const Wait& w) const {
    if (w.sinceFrame >= time_.frameCount)
        return false; // nothing waits less than one frame
    switch (w.kind) {
    case Wait::Kind::None:
    case Wait::Kind::NextFrame:
        return true;
    case Wait::Kind::Seconds:
        return time_.time >= w.due - dueEpsilon;
    case Wait::Kind::SecondsRealtime:
        return time_.realtime >= w.due - dueEpsilon;
    case Wait::Kind::Until:
        return w.predicate && w.predicate();
    case Wait::Kind::Operation:
        return !w.operation || w.operation->isDone();
    case Wait::Kind::Routine:
        return !coroutineRunning(w.routine);
    }
    return true;
}

void Engine::resumeRoutine(std::size_t index) {
    Routine& r = routines_[index];
    Component* owner = r.owner;
    bool over = false;
    if (r.co.promise().wait.kind == Wait::Kind::Until)
        guarded(*owner, "a coroutine wait", [&] { over = waitOver(r.co.promise().wait); });
    else
        over = waitOver(r.co.promise().wait);
    if (!over)
        return;
    CoroutineId id = r.id;
    Coroutine::Handle h = r.co.handle();
    runningRoutine_ = id;
    h.resume(); // may start routines: `r` may move, so it is looked up again below
    runningRoutine_ = 0;
    Routine& after = routines_[index];
    if (after.stopped) {
        after.co = Coroutine();
        return;
    }
    if (after.co.done() && !after.co.promise().error) {
        endRoutine(after);
        return;
    }
    if (auto err = after.co.promise().error) {
        after.co.promise().error = nullptr;
        endRoutine(after);
        reportRoutineError(*owner, err);
    }
}

void Engine::reportRoutineError(Component& owner, std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        reportThrow(owner, "a coroutine", e.what());
    } catch (...) {
        reportThrow(owner, "a coroutine", "unknown exception");
    }
}

void Engine::stepCoroutines() {
    // Resumed in start order; routines started during this step wait for the next frame.
    std::size_t n = routines_.size();
    bool finished = false;
    for (std::size_t i = 0; i < n; ++i) {
        if (routines_[i].stopped) {
            finished = true;
            continue;
        }
        resumeRoutine(i);
        finished = finished || routines_[i].stopped;
    }
    if (finished)
        std::erase_if(routines_, [](const Routine& r) { return r.stopped; });
}

// ---------------------------------------------------------------- end of frame

void Engine::stepEndOfFrame() {
    // Delayed destruction that has come due.
    for (std::size_t i = 0; i < delayedDestroys_.size();) {
        if (delayedDestroys_[i].due <= time_.time + dueEpsilon) {
            Object* o = ObjectTable::find(delayedDestroys_[i].target);
            if (auto* go = dynamic_cast<GameObject*>(o))
                markDestroyed(*go);
            else if (auto* c = dynamic_cast<Component*>(o))
                markDestroyed(*c);
            delayedDestroys_.erase(delayedDestroys_.begin() + std::ptrdiff_t(i));
        } else {
            ++i;
        }
    }
    // onDestroy may destroy more; keep going until nothing is left.
    while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
        std::vector<Component*> components;
        for (Handle h : std::exchange(componentDestroyQueue_, {}))
            if (auto* c = static_cast<Component*>(ObjectTable::find(h)))
                components.push_back(c);
        for (Component* c : components)
            destroyComponentNow(*c);
        if (!components.empty()) {
            compactLists();
            for (Component* c : components) {
                auto& list = c->gameObject().components_;
                std::erase_if(list, [&](const auto& p) { return p.get() == c; });
            }
        }
        for (Handle h : std::exchange(destroyQueue_, {})) {
            auto* o = static_cast<GameObject*>(ObjectTable::find(h));
            if (!o)
                continue; // went with a parent destroyed before it
            trace_.emit("destroy", {{"obj", o->path()}});
            destroyNow(*o);
        }
    }

    // Background loads: parsed in the frame after the request, active in the next.
    for (std::size_t i = 0; i < asyncLoads_.size();) {
        SceneRequest& r = asyncLoads_[i];
        if (!r.asyncParsed) {
            r.asyncParsed = true;
            r.async->progress_ = 0.9f;
            ++i;
            continue;
        }
        SceneRequest req = std::move(r);
        asyncLoads_.erase(asyncLoads_.begin() + std::ptrdiff_t(i));
        if (performSceneLoad(req).empty()) {
            req.async->progress_ = 1.0f;
            req.async->done_ = true;
        }
        break; // one activation per frame
    }
    if (pendingScene_) {
        SceneRequest req = std::move(*pendingScene_);
        pendingScene_.reset();
        performSceneLoad(req);
    }

    if (listsDirty_)
        compactLists();

    if (prefs_->dirty()) {
        auto err = prefs_->flush();
        // Reported once per failing stretch, not every frame.
        if (!err.empty() && !prefsFailing_)
            Log::error("Could not write the preference file: " + err);
        prefsFailing_ = !err.empty();
    }

    if (quitRequested_ && !quitTraced_) {
        quitTraced_ = true;
        trace_.emit("quit");
    }
}

} // namespace engine
