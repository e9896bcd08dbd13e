// The frame and the object lifecycle, in one place.
//
// A frame runs these steps, in this order:
//   1. platform events become this frame's input (Subsystem::beginFrame);
//   2. time advances: unscaledDeltaTime is the frame time, deltaTime = it * timeScale
//      (0 while paused);
//   3. start for every component that has not started and is enabled;
//   4. fixed steps of 0.02 s of scaled time: fixedUpdate, then Subsystem::fixedStep (one
//      physics step with its contact and trigger reports);
//   5. interface events (Subsystem::beforeUpdate), then update;
//   6. due named operations, then coroutines whose wait is over (Scheduler);
//   7. Subsystem::advance: navigation agents, animators, tweens, audio;
//   8. lateUpdate;
//   9. destruction of the objects marked this frame; a requested scene load replaces the
//      scene (SceneLoader); the preference store writes itself if changed; quit takes effect;
//  10. drawing (Subsystem::draw, window only).
//
// Object lifecycle: awake runs once, when an object is first active (at creation or scene
// load, or when it is first shown); onEnable/onDisable on every change of active or enabled;
// start once, before the first update, waiting until the component is enabled; onDisable
// and onDestroy when destroyed at step 9. Callbacks run in creation order. Every callback
// runs inside guarded(), so an exception is logged and the frame goes on. Steps 4, 5 and 8
// visit only runnable components (started, enabled, active, not destroyed): a component
// joins or leaves those lists when that changes, keeping its place in creation order.
//
// Sections: engine (construction, world, callbacks), the frame, hook lists, lifecycle,
// the object limit, end of frame.
#include "engine/core/frame/Engine.hpp"
#include "engine/core/frame/EngineInternal.hpp"
#include "engine/core/frame/SceneLoader.hpp"
#include "engine/core/frame/Subsystem.hpp"

#include "engine/assets/AssetFiles.hpp"

#include "engine/core/base/Log.hpp"
#include "engine/core/base/Trace.hpp"
#include "engine/core/frame/StepTimes.hpp"
#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/Reflection.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/platform/DeviceBridge.hpp"
#include "engine/platform/Screen.hpp"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cmath>

namespace engine {

namespace {
Engine* currentEngine = nullptr;
constexpr double dueEpsilon = 1e-6;

// Laps of real time between the frame's steps; does nothing unless asked for.
class StepTimer {
public:
    explicit StepTimer(FrameStepTimes* out) : out_(out) {
        if (out_)
            start_ = last_ = Clock::now();
    }
    void lap(int step) {
        if (!out_)
            return;
        auto now = Clock::now();
        out_->seconds[std::size_t(step)] = std::chrono::duration<double>(now - last_).count();
        last_ = now;
        if (step == FrameStepTimes::stepCount - 1)
            out_->frameSeconds = std::chrono::duration<double>(now - start_).count();
    }

private:
    using Clock = std::chrono::steady_clock;
    FrameStepTimes* out_;
    Clock::time_point start_, last_;
};
} // namespace

// ---------------------------------------------------------------- engine

Engine::Engine(EngineSettings settings)
    : settings_(std::move(settings)), trace_(std::make_unique<Trace>()) {
    previous_ = currentEngine;
    currentEngine = this;
    previousTime_ = detail::currentTime;
    detail::currentTime = &time_;
    previousTrace_ = Trace::setCurrent(trace_.get());
    // Objects see this engine's world once its internals exist, none before.
    previousWorld_ = SceneWorld::setCurrent(nullptr);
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
    internal_ = std::make_unique<EngineInternal>(*this);
    SceneWorld::setCurrent(internal_.get());

    if (prefs_->file()) {
        auto r = prefs_->load();
        if (!r.ok)
            Log::error("The preference file " + prefs_->file()->string() + " could not be read (" +
                       r.error + "); it was kept as " + r.keptAs.string() +
                       " and the game starts from defaults.");
        if (!r.warning.empty())
            Log::warning("The preference file " + prefs_->file()->string() + ": " + r.warning);
    }
}

Engine::~Engine() {
    shutdown();
    SceneWorld::setCurrent(nullptr);
    internal_.reset();
    while (!subsystems_.empty())
        subsystems_.pop_back();
    trace_->close();
    currentEngine = previous_;
    detail::currentTime = previousTime_;
    Trace::setCurrent(previousTrace_);
    SceneWorld::setCurrent(previousWorld_);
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
    internal_->scenes.unloadAll();
}

std::string Engine::loadBuildList() {
    return internal_->scenes.loadBuildList();
}

std::string Engine::loadSceneNow(std::string_view name) {
    return internal_->scenes.loadNow(name);
}

std::string Engine::loadSceneText(std::string_view json, std::string name, std::string file) {
    JsonFile parsed = parseJson(json);
    if (!parsed.ok()) {
        std::string err = file + ": /: " + parsed.error;
        Log::error("Scene '" + textExcerpt(name) + "' did not load: " + err);
        return err;
    }
    return internal_->scenes.loadDocument(parsed.value, name, file);
}

Scene& Engine::activeScene() {
    return internal_->scenes.active();
}

Scene& Engine::keptScene() {
    return internal_->scenes.kept();
}

const std::vector<std::string>& Engine::buildList() const {
    return internal_->scenes.buildList();
}

const std::string& Engine::firstScene() const {
    return internal_->scenes.firstScene();
}

const std::string& Engine::identifier() const {
    return internal_->scenes.identifier();
}

void Engine::forEachObject(const std::function<void(GameObject&)>& visit) const {
    for (const auto& o : internal_->scenes.kept().objects())
        visit(*o);
    for (const auto& o : internal_->scenes.active().objects())
        visit(*o);
}

bool Engine::coroutineRunning(CoroutineId id) const {
    return internal_->scheduler.coroutineRunning(id);
}

void Engine::addSubsystem(std::unique_ptr<Subsystem> subsystem) {
    Subsystem* raw = subsystem.get();
    const std::type_info& type = typeid(*raw);
    auto same = [&](const auto& entry) { return *entry.first == type; };
    if (auto it = std::find_if(subsystemByType_.begin(), subsystemByType_.end(), same);
        it != subsystemByType_.end())
        it->second = raw;
    else
        subsystemByType_.emplace_back(&type, raw);
    subsystems_.push_back(std::move(subsystem));
    std::stable_sort(subsystems_.begin(), subsystems_.end(),
                     [](const auto& a, const auto& b) { return a->order() < b->order(); });
}

void Engine::sendCollision(GameObject& object, bool enter, const Collision& collision) {
    for (std::size_t i = 0; i < object.components().size(); ++i) {
        Component& c = *object.components()[i];
        if (!c.isActiveAndEnabled())
            continue;
        if (enter)
            guarded(c, "onCollisionEnter", [&] { c.onCollisionEnter(collision); });
        else
            guarded(c, "onCollisionExit", [&] { c.onCollisionExit(collision); });
    }
}

void Engine::sendTrigger(GameObject& object, TriggerPhase phase, Collider& other) {
    for (std::size_t i = 0; i < object.components().size(); ++i) {
        Component& c = *object.components()[i];
        if (!c.isActiveAndEnabled())
            continue;
        switch (phase) {
        case TriggerPhase::Enter:
            guarded(c, "onTriggerEnter", [&] { c.onTriggerEnter(other); });
            break;
        case TriggerPhase::Stay:
            if (c.hasHook(HookTriggerStay))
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
    EngineInternal& in = *internal_;
    StepTimer timer(stepTimes_);
    // 1. input and platform events
    for (auto& s : subsystems_)
        s->beginFrame();
    timer.lap(0);
    // 2. time
    advanceTime();
    timer.lap(1);
    // 3. start
    in.stepStart();
    timer.lap(2);
    // 4. fixed steps
    in.stepFixed();
    timer.lap(3);
    // 5. interface events, then update
    for (auto& s : subsystems_)
        s->beforeUpdate();
    in.stepUpdate();
    timer.lap(4);
    // 6. named operations, then coroutines
    in.scheduler.runDueInvokes();
    in.scheduler.resumeCoroutines();
    timer.lap(5);
    // 7. agents, animators, tweens, audio
    for (auto& s : subsystems_)
        s->advance(time_.deltaTime, time_.unscaledDeltaTime);
    timer.lap(6);
    // 8. late update
    in.stepLateUpdate();
    timer.lap(7);
    // 9. end of frame
    in.stepEndOfFrame();
    timer.lap(8);
    // 10. drawing
    for (auto& s : subsystems_)
        s->draw();
    timer.lap(9);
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
    t.deltaTime = float(dt * t.runningScale());
    t.activeDeltaTime = t.deltaTime;
    if (t.frameCount > 1) {
        t.unscaledTime += dt;
        // Compensated sum, so game time does not drift over long runs.
        double y = dt * double(t.runningScale()) - t.timeCarry;
        double sum = t.time + y;
        t.timeCarry = (sum - t.time) - y;
        t.time = sum;
    }
}

bool Engine::sceneChangePending() const {
    return internal_->scenes.changing();
}

void Engine::setTimeScale(float scale) {
    if (scale < 0)
        scale = 0;
    if (scale == time_.timeScale)
        return;
    time_.timeScale = scale;
    trace_->emit("timescale", {{"value", scale}});
}

EngineInternal::EngineInternal(Engine& e)
    : engine(e), scheduler(e.time_), loader_(std::make_unique<SceneLoader>(*this)),
      scenes(*loader_) {}

EngineInternal::~EngineInternal() = default;

EngineInternal& EngineInternal::of(Engine& engine) {
    return *engine.internal_;
}

EngineInternal& EngineInternal::current() {
    return of(Engine::current());
}

EngineInternal* EngineInternal::tryCurrent() {
    Engine* e = Engine::tryCurrent();
    return e ? e->internal_.get() : nullptr;
}

Trace& EngineInternal::trace() {
    return engine.trace();
}

void EngineInternal::forEachSubsystem(const std::function<void(Subsystem&)>& visit) {
    for (auto& s : engine.subsystems_)
        visit(*s);
}

const std::filesystem::path& EngineInternal::assetsDir() const {
    return engine.assetsDir();
}

Scene& EngineInternal::activeScene() {
    return scenes.active();
}

std::unordered_map<std::string, PrefabEntry>& EngineInternal::prefabs() {
    return scenes.prefabs();
}

std::size_t EngineInternal::maxObjects() const {
    return engine.settings().maxObjects;
}

void EngineInternal::stepStart() {
    if (!startsDue_)
        return;
    startsDue_ = false;
    // Index loop: start() may create components, which start in this pass too.
    for (std::size_t i = 0; i < startList_.size(); ++i) {
        Component* c = startList_[i];
        if (c->started_ || c->destroyed_ || !c->isActiveAndEnabled())
            continue;
        c->started_ = true;
        c->refreshRunnable();
        Engine::guarded(*c, "start", [&] { c->start(); });
    }
    std::erase_if(startList_, [](Component* c) { return c->started_ || c->destroyed_; });
}

void EngineInternal::stepFixed() {
    TimeState& t = engine.time_;
    // Guards against a spiral after a long stall: at most one third of a second per frame.
    int budget = int(std::ceil(engine.settings_.maxDeltaTime / t.fixedDeltaTime)) + 1;
    while (budget-- > 0 && double(t.fixedSteps + 1) * t.fixedDeltaTime <= t.time + dueEpsilon) {
        ++t.fixedSteps;
        t.fixedTime = double(t.fixedSteps) * t.fixedDeltaTime;
        t.inFixedStep = true;
        t.activeDeltaTime = t.fixedDeltaTime;
        pass_ = &fixedList_;
        passHook_ = "fixedUpdate";
        fixedList_.run(sequence_, [](Component& c) {
            Engine::guardedUnmarked(c, "fixedUpdate", [&] { c.fixedUpdate(); });
        });
        pass_ = nullptr;
        for (auto& s : engine.subsystems_)
            s->fixedStep(t.fixedDeltaTime);
        t.inFixedStep = false;
        t.activeDeltaTime = t.deltaTime;
    }
    if (budget < 0)
        t.fixedSteps = std::uint64_t(t.time / t.fixedDeltaTime);
}

void EngineInternal::stepUpdate() {
    pass_ = &updateList_;
    passHook_ = "update";
    updateList_.run(
        sequence_, [](Component& c) { Engine::guardedUnmarked(c, "update", [&] { c.update(); }); });
    pass_ = nullptr;
}

void EngineInternal::stepLateUpdate() {
    pass_ = &lateList_;
    passHook_ = "lateUpdate";
    lateList_.run(sequence_, [](Component& c) {
        Engine::guardedUnmarked(c, "lateUpdate", [&] { c.lateUpdate(); });
    });
    pass_ = nullptr;
}

// ---------------------------------------------------------------- hook lists

namespace {
auto bySequence = [](const Component* c, std::uint64_t s) { return c->sequence() < s; };
} // namespace

void HookList::insert(Component& c) {
    auto it = std::lower_bound(items_.begin(), items_.end(), c.sequence(), bySequence);
    if (it != items_.end() && *it == &c)
        return;
    auto pos = std::ptrdiff_t(it - items_.begin());
    items_.insert(it, &c);
    if (!inPass_)
        return;
    if (pos <= cursor_) {
        ++cursor_;
        ++passEnd_;
    } else if (c.sequence() <= passSequence_) {
        ++passEnd_; // it was there when the pass began: its turn comes
    }
}

void HookList::remove(Component& c) {
    auto it = std::lower_bound(items_.begin(), items_.end(), c.sequence(), bySequence);
    if (it == items_.end() || *it != &c)
        return;
    auto pos = std::ptrdiff_t(it - items_.begin());
    items_.erase(it);
    if (!inPass_)
        return;
    if (pos <= cursor_) {
        --cursor_;
        --passEnd_;
    } else if (pos < passEnd_) {
        --passEnd_;
    }
}

// ---------------------------------------------------------------- lifecycle

void EngineInternal::registerComponent(Component& c) {
    c.sequence_ = nextSequence();
    if (!dynamic_cast<Transform*>(&c)) {
        startList_.push_back(&c);
        c.startQueued_ = true;
        startsDue_ = true;
    }
}

void EngineInternal::runnableChanged(Component& c) {
    const bool on = c.runnable_;
    if (!on && unloading && c.destroyed_) {
        staleInLists_ = true; // a whole scene goes: one sweep instead of one removal each
        return;
    }
    auto apply = [&](HookList& list) { on ? list.insert(c) : list.remove(c); };
    if (c.hooks_ & HookUpdate)
        apply(updateList_);
    if (c.hooks_ & HookFixedUpdate)
        apply(fixedList_);
    if (c.hooks_ & HookLateUpdate)
        apply(lateList_);
}

void EngineInternal::componentAttached(Component& c) {
    registerComponent(c);
    GameObject& o = c.gameObject();
    if (o.live_ && o.activeInHierarchy_)
        wake(c);
}

void EngineInternal::wake(Component& c) {
    GameObject& o = c.gameObject();
    if (!c.awoken_) {
        c.awoken_ = true;
        Engine::guarded(c, "awake", [&] { c.awake(); });
    }
    // An object destroyed in an awake gets no further calls but its onDestroy.
    if (c.enabled_ && !c.wasEnabled_ && !c.destroyed_ && !o.destroyed_ && o.activeInHierarchy_) {
        c.wasEnabled_ = true;
        Engine::guarded(c, "onEnable", [&] { c.onEnable(); });
    }
}

void EngineInternal::forEachObject(const std::function<void(GameObject&)>& visit) const {
    engine.forEachObject(visit);
}

GameObject& EngineInternal::createObject(std::string name) {
    if (!roomForObjects(scenes.active(), 1)) {
        reportObjectLimit("a new object", name);
        throw ObjectLimitReached("the object limit is reached; '" + name + "' was not created");
    }
    GameObject& o = scenes.active().createObject(std::move(name));
    bringToLife(o);
    return o;
}

void EngineInternal::bringToLife(GameObject& root) {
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

void EngineInternal::activeChanged(GameObject& o, bool nowActive) {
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
                Engine::guarded(c, "onDisable", [&] { c.onDisable(); });
            }
            scheduler.stopCoroutines(c);
        }
    }
}

void EngineInternal::enabledChanged(Component& c, bool nowEnabled) {
    GameObject& o = c.gameObject();
    if (!o.live_ || !o.activeInHierarchy_ || c.destroyed_)
        return;
    if (nowEnabled && !c.wasEnabled_) {
        wake(c);
    } else if (!nowEnabled && c.wasEnabled_) {
        c.wasEnabled_ = false;
        Engine::guarded(c, "onDisable", [&] { c.onDisable(); });
    }
}

void EngineInternal::markDestroyed(GameObject& object) {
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

void EngineInternal::markDestroyed(Component& component) {
    if (component.destroyed_ || component.gameObject().destroyed_)
        return;
    componentDestroyQueue_.push_back(component.handle());
    // Marked at once so no further callback reaches it.
    component.destroyed_ = true;
    component.refreshRunnable();
}

void EngineInternal::scheduleDestroy(Object& target, double delay) {
    delayedDestroys_.push_back({target.handle(), engine.time_.time + delay});
}

void EngineInternal::destroyComponentNow(Component& c) {
    if (c.wasEnabled_) {
        c.wasEnabled_ = false;
        Engine::guarded(c, "onDisable", [&] { c.onDisable(); });
    }
    if (c.awoken_)
        Engine::guarded(c, "onDestroy", [&] { c.onDestroy(); });
    if (!unloading)
        scheduler.stopCoroutines(c);
}

void EngineInternal::destroyNow(GameObject& root, bool freeNow) {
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
            c.refreshRunnable();
            destroyComponentNow(c);
        }
    }
    if (!freeNow)
        return;
    forgetDestroyed();
    root.transform().detachFromParent();
    Scene& scene = root.scene();
    // Children before parents, so no pointer to a freed parent is left behind.
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        scene.release(**it).reset();
}

void EngineInternal::forgetDestroyed() {
    std::erase_if(startList_, [](Component* c) { return c->destroyed_ || c->started_; });
    if (staleInLists_) {
        auto gone = [](Component* c) { return c->destroyed_; };
        updateList_.eraseIf(gone);
        fixedList_.eraseIf(gone);
        lateList_.eraseIf(gone);
        staleInLists_ = false;
    }
}

// ---------------------------------------------------------------- the object limit

bool EngineInternal::roomForObjects(const Scene& target, std::size_t count) const {
    const Scene& kept = scenes.kept();
    const Scene& active = scenes.active();
    std::size_t live = kept.objects().size();
    live +=
        &target == &kept || &target == &active ? active.objects().size() : target.objects().size();
    return live + count <= engine.settings_.maxObjects;
}

void EngineInternal::reportObjectLimit(std::string_view what, std::string_view name) {
    // Cheap until it logs: a self-spawning template may be refused a hundred thousand
    // times a frame, and its copies are all the same caller.
    // Passes and routines run outside any marked callback, so a marked one is innermost.
    Caller caller = Engine::caller();
    if (!caller.component && pass_ && pass_->visiting())
        caller = {pass_->visiting(), passHook_};
    else if (!caller.component)
        if (Component* owner = scheduler.resumedOwner())
            caller = {owner, "a coroutine"};
    std::string key;
    if (caller.component) {
        const TypeInfo* type = caller.component->typeInfo();
        key = type ? type->name : readableTypeName(typeid(*caller.component));
    }
    key += '\n';
    key += caller.callback ? caller.callback : "";
    if (!limitReported_.insert(std::move(key)).second)
        return;
    const std::string who = caller.component
                                ? caller.component->describe() + " in " + caller.callback
                                : std::string("code outside any component callback");
    Log::error("The object limit is reached (" + std::to_string(engine.settings_.maxObjects) +
                   " live objects): " + who + " could not create " + std::string(what) + " '" +
                   textExcerpt(name) +
                   "'; nothing was created, and its further attempts are not logged.",
               caller.component);
}

// ---------------------------------------------------------------- end of frame

void EngineInternal::stepEndOfFrame() {
    const double now = engine.time_.time;
    // Delayed destruction that has come due.
    for (std::size_t i = 0; i < delayedDestroys_.size();) {
        if (delayedDestroys_[i].due <= now + dueEpsilon) {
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
            forgetDestroyed();
            for (Component* c : components) {
                auto& list = c->gameObject().components_;
                std::erase_if(list, [&](const auto& p) { return p.get() == c; });
                GameObject::structureChanged();
            }
        }
        for (Handle h : std::exchange(destroyQueue_, {})) {
            auto* o = static_cast<GameObject*>(ObjectTable::find(h));
            if (!o)
                continue; // went with a parent destroyed before it
            engine.trace_->emit("destroy", {{"obj", o->path()}});
            destroyNow(*o);
        }
    }

    scenes.activateRequested();
    forgetDestroyed();

    PrefsStore& prefs = *engine.prefs_;
    if (prefs.dirty()) {
        auto err = prefs.flush();
        // Reported once per failing stretch, not every frame.
        if (!err.empty() && !engine.prefsFailing_)
            Log::error("Could not write the preference file: " + err);
        engine.prefsFailing_ = !err.empty();
    }

    if (engine.quitRequested_ && !engine.quitTraced_) {
        engine.quitTraced_ = true;
        engine.trace_->emit("quit");
    }
}

} // namespace engine
