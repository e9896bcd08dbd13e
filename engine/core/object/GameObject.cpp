/*
 * Builds game objects, attaches components, keeps active flags up to date and looks objects up by
 * path or tag. An object owns its components, its Transform included, while parent and child links
 * run between Transforms, so walks up or down the tree go through them. Steps that inform the
 * world are skipped when World::current() is null, whereas creating and destroying go through
 * World::running(). Changes to children or component lists bump one static counter shared by all
 * objects.
 */
#include "engine/core/object/GameObject.hpp"

#include "engine/core/base/Log.hpp"
#include "engine/core/base/Trace.hpp"
#include "engine/core/object/TypeInfo.hpp"
#include "engine/core/object/World.hpp"

#include <algorithm>
#include <cassert>
#include <typeinfo>

namespace engine {

// The Transform goes in directly instead of through attach(), so it is the first entry of
// components_. transform_ is only a pointer to that owned entry.
GameObject::GameObject(Scene& scene, std::string name) : name_(std::move(name)), scene_(&scene) {
    auto t = std::make_unique<Transform>();
    transform_ = t.get();
    t->owner_ = this;
    t->type_ = detail::typeInfoFor(typeid(Transform));
    components_.push_back(std::move(t));
    structureChanged();
}

GameObject::~GameObject() = default;

std::string GameObject::path() const {
    std::string p = name_;
    // Prepends one ancestor per step: for C under B under A, "C" becomes "B/C" and then "A/B/C".
    for (const Transform* t = transform_->parent(); t; t = t->parent())
        p = t->gameObject().name() + "/" + p;
    return p;
}

Component& GameObject::attach(std::unique_ptr<Component> component, const TypeInfo* type,
                              unsigned hooks) {
    // Taken before the move below empties the pointer. It stays valid when the vector grows,
    // because only the unique_ptr moves, not the component.
    Component& c = *component;
    c.owner_ = this;
    c.type_ = type;
    c.hooks_ = hooks;
    components_.push_back(std::move(component));
    structureChanged();
    // Objects still being built join the world's lists when they come to life.
    if (live_)
        if (World* e = World::current())
            e->componentAttached(c);
    return c;
}

Component* GameObject::addComponent(const TypeInfo& type) {
    if (!type.create) {
        Log::error("Cannot add " + type.name + " to '" + path() + "': the type is abstract.");
        return nullptr;
    }
    // A refused duplicate yields the existing component instead of null. Components already marked
    // destroyed, or without type information, do not count as duplicates.
    if (type.disallowMultiple)
        for (const auto& c : components_)
            if (!c->destroyed_ && c->type_ && c->type_->isA(type)) {
                Log::warning("'" + path() + "' already has a " + type.name + ".");
                return c.get();
            }
    return &attach(type.create(), &type, type.hooks);
}

void GameObject::setActive(bool on) {
    if (activeSelf_ == on)
        return;
    activeSelf_ = on;
    if (live_)
        Trace::event(on ? "show" : "hide", {{"obj", path()}});
    refreshActive(true);
}

// Recomputes activeInHierarchy for this subtree; with `notify`, live objects whose state
// changed get onEnable/onDisable (flags first, so callbacks see the final state).
void GameObject::refreshActive(bool notify) {
    std::vector<std::pair<GameObject*, bool>> changed;
    std::vector<GameObject*> stack{this};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        Transform* parent = o->transform_->parent();
        // A parent is popped before its children are pushed, so its flag is already final here. A
        // child with activeSelf_ true under a parent just hidden gets true && false, which is
        // false.
        bool now = o->activeSelf_ && (!parent || parent->gameObject().activeInHierarchy_);
        if (now != o->activeInHierarchy_) {
            o->activeInHierarchy_ = now;
            changed.emplace_back(o, now);
        }
        auto& kids = o->transform_->children();
        // Pushed in reverse so that the first child is popped first, which makes the walk, and
        // later the callbacks, run depth first in child order.
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            stack.push_back(&(*it)->gameObject());
    }
    World* e = World::current();
    // Comes before the notify check, so the world hears of changed flags even when no callbacks
    // are wanted.
    if (e && !changed.empty())
        e->startsMayChange();
    if (!notify)
        return;
    if (e)
        for (auto& [o, now] : changed)
            if (o->live_)
                e->activeChanged(*o, now);
}

GameObject* GameObject::find(std::string_view path) {
    World* e = World::current();
    if (!e || path.empty())
        return nullptr;
    GameObject* found = nullptr;
    bool anchored = path.front() == '/';
    if (anchored)
        path.remove_prefix(1);
    // A bare "Button" matches by name at any depth. "/Button" and "Panel/Button" are compared with
    // the whole path from the root, so "Panel/Button" does not match "Canvas/Panel/Button".
    bool hasSlash = path.find('/') != std::string_view::npos;
    e->forEachObject([&](GameObject& o) {
        // The walk goes on after a match, so testing found first is what keeps the earliest one.
        if (found || !o.activeInHierarchy_ || o.destroyed_)
            return;
        if (!hasSlash && !anchored) {
            if (o.name_ == path)
                found = &o;
        } else if (o.path() == path) {
            found = &o;
        }
    });
    return found;
}

GameObject* GameObject::findWithTag(std::string_view tag) {
    World* e = World::current();
    GameObject* found = nullptr;
    if (e)
        e->forEachObject([&](GameObject& o) {
            if (!found && o.activeInHierarchy_ && !o.destroyed_ && o.tag_ == tag)
                found = &o;
        });
    return found;
}

std::vector<GameObject*> GameObject::findGameObjectsWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    if (World* e = World::current())
        e->forEachObject([&](GameObject& o) {
            if (o.activeInHierarchy_ && !o.destroyed_ && o.tag_ == tag)
                out.push_back(&o);
        });
    return out;
}

// ---- what a component asks of its object ----

Transform& Component::transform() const {
    return owner_->transform();
}

const std::string& Component::name() const {
    return owner_->name();
}

// Recomputes the cached flag and tells the world only when it flips. The flag does not follow its
// inputs by itself: it stays as it was until this runs again.
void Component::refreshRunnable() {
    bool now = started_ && enabled_ && !destroyed_ && owner_ && owner_->activeInHierarchy() &&
               !owner_->isDestroyed();
    if (now == runnable_)
        return;
    runnable_ = now;
    if (World* e = World::current())
        e->runnableChanged(*this);
}

// Leaves started_ out, so this can be true while runnable_ is still false.
bool Component::isActiveAndEnabled() const {
    return enabled_ && !destroyed_ && owner_ && owner_->activeInHierarchy() &&
           !owner_->isDestroyed();
}

std::string Component::describe() const {
    std::string type = type_ ? type_->name : readableTypeName(typeid(*this));
    return type + " on '" + (owner_ ? owner_->path() : std::string("?")) + "'";
}

// ---- what a transform changes of its object ----

void Transform::setObjectActive(bool on) {
    gameObject().setActive(on);
}

// Local values stay as they are, so a caller that wants to keep the world pose must read it first,
// as setParent() does. Active flags are not recomputed here either.
void Transform::detachFromParent() {
    if (!parent_)
        return;
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    parent_ = nullptr;
    touched(); // the world pose is now the local one
    GameObject::structureChanged();
}

namespace detail {
// Looks up, or learns, whether objects of one exact type pass the test. A slot holds the type_info
// address with the answer in its low bit, and 0 means empty: address 0x1000 with a passing test is
// stored as 0x1001. Returns 1 or 0, or -1 when every slot belongs to another type.
int castVerdictSlow(CastTable& table, const std::type_info& type, const Component& c,
                    bool (*test)(const Component&)) {
    const auto key = reinterpret_cast<std::uintptr_t>(&type);
    static_assert(alignof(std::type_info) >= 2, "the low bit of a slot holds the answer");
    const std::size_t home = CastTable::home(key);
    for (std::size_t i = 0; i < CastTable::size; ++i) {
        // The mask wraps the probe past the end, which needs a power-of-two size: with 8 slots and
        // home 6 the order is 6, 7, 0, 1 and so on.
        std::atomic<std::uintptr_t>& slot = table.slots[(home + i) & (CastTable::size - 1)];
        std::uintptr_t seen = slot.load(std::memory_order_acquire);
        if (seen == 0) {
            // Only an object of exactly this type is tested, so the answer holds for
            // every object of it.
            const std::uintptr_t learnt = key | (test(c) ? 1 : 0);
            // If another thread fills the slot first, the exchange loads its value into seen, and
            // the check below can still use it. The strong form matters: a spurious failure would
            // leave seen at 0 and pass over an empty slot.
            if (slot.compare_exchange_strong(seen, learnt, std::memory_order_acq_rel))
                return int(learnt & 1);
        }
        if ((seen & ~std::uintptr_t(1)) == key)
            return int(seen & 1);
    }
    return -1;
}

void forEachLoadedObject(const std::function<void(GameObject&)>& visit) {
    if (World* e = World::current())
        e->forEachObject([&](GameObject& o) {
            if (!o.isDestroyed())
                visit(o);
        });
}
} // namespace detail

GameObject& createGameObject(std::string name) {
    return World::running().createObject(std::move(name));
}

void destroy(GameObject& object, float delay) {
    World& e = World::running();
    // A zero or negative delay marks the object at once.
    if (delay > 0)
        e.scheduleDestroy(object, delay);
    else
        e.markDestroyed(object);
}

void destroy(Component& component, float delay) {
    World& e = World::running();
    // Checked ahead of both the delayed and the immediate path, since the object's transform_
    // pointer and its place in the tree depend on this component.
    if (dynamic_cast<Transform*>(&component)) {
        Log::error("A Transform cannot be destroyed on its own; destroy its object instead.",
                   &component);
        return;
    }
    if (delay > 0)
        e.scheduleDestroy(component, delay);
    else
        e.markDestroyed(component);
}

} // namespace engine
