// Template members of GameObject and Component.
#pragma once

#include "engine/core/object/Transform.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <type_traits>
#include <typeindex>

namespace engine {

namespace detail {
// The registered entry of a type, or nullptr (declared here to keep headers acyclic).
const TypeInfo* typeInfoFor(std::type_index type);

// Whether components of one dynamic type are a T, learnt once per type and kept in a
// small table per T. Look-ups run every frame, and __dynamic_cast walking the class
// graph each time was a large share of a match. A slot holds the type's type_info
// address with the answer in its low bit (type_info objects are pointer-aligned).
struct CastTable {
    static constexpr std::size_t size = 256;
    std::array<std::atomic<std::uintptr_t>, size> slots{};
    [[nodiscard]] static std::size_t home(std::uintptr_t key) {
        return ((key >> 4) ^ (key >> 12)) & (size - 1);
    }
};
// Looks `type` up past its home slot and learns it through `test` when missing:
// 1 a T, 0 not one, -1 unknown (the table is full).
int castVerdictSlow(CastTable& table, const std::type_info& type, const Component& c,
                    bool (*test)(const Component&));

template <class T> CastTable& castTableOf() {
    static CastTable table;
    return table;
}

// `c` as a T (derived types match), or nullptr: the same answer as dynamic_cast.
template <class T> T* componentAs(Component* c) {
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_same_v<U, Component>) {
        return c;
    } else {
        const std::type_info& type = typeid(*c);
        const auto key = reinterpret_cast<std::uintptr_t>(&type);
        CastTable& table = castTableOf<U>();
        std::uintptr_t slot = table.slots[CastTable::home(key)].load(std::memory_order_acquire);
        int verdict = (slot & ~std::uintptr_t(1)) == key
                          ? int(slot & 1)
                          : castVerdictSlow(table, type, *c, [](const Component& x) {
                                return dynamic_cast<const U*>(&x) != nullptr;
                            });
        if (verdict == 0)
            return nullptr;
        if constexpr (std::is_base_of_v<Component, U>) {
            if (verdict == 1)
                return static_cast<T*>(c);
        }
        return dynamic_cast<T*>(c); // a cross-cast (an interface beside Component)
    }
}
} // namespace detail

template <class T> constexpr unsigned hooksOf() {
    unsigned h = 0;
    if constexpr (!std::is_same_v<decltype(&T::update), void (Component::*)()>)
        h |= HookUpdate;
    if constexpr (!std::is_same_v<decltype(&T::fixedUpdate), void (Component::*)()>)
        h |= HookFixedUpdate;
    if constexpr (!std::is_same_v<decltype(&T::lateUpdate), void (Component::*)()>)
        h |= HookLateUpdate;
    if constexpr (!std::is_same_v<decltype(&T::onTriggerStay), void (Component::*)(Collider&)>)
        h |= HookTriggerStay;
    return h;
}

template <class T> T& GameObject::addComponent() {
    static_assert(std::is_base_of_v<Component, T>, "addComponent needs a Component type");
    auto component = std::make_unique<T>();
    T& ref = *component;
    attach(std::move(component), detail::typeInfoFor(typeid(T)), hooksOf<T>());
    return ref;
}

template <class T> T* GameObject::getComponent() const {
    for (const auto& c : components_)
        if (!c->destroyed_)
            if (T* t = detail::componentAs<T>(c.get()))
                return t;
    return nullptr;
}

template <class T> std::vector<T*> GameObject::getComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
        if (!c->destroyed_)
            if (T* t = detail::componentAs<T>(c.get()))
                out.push_back(t);
    return out;
}

template <class T> T* GameObject::getComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_)
        return nullptr;
    if (T* t = getComponent<T>())
        return t;
    for (Transform* child : transform_->children())
        if (T* t = child->gameObject().getComponentInChildren<T>(includeInactive))
            return t;
    return nullptr;
}

template <class T> std::vector<T*> GameObject::getComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (!includeInactive && !activeInHierarchy_)
        return out;
    for (T* t : getComponents<T>())
        out.push_back(t);
    for (Transform* child : transform_->children())
        for (T* t : child->gameObject().getComponentsInChildren<T>(includeInactive))
            out.push_back(t);
    return out;
}

template <class T> T* GameObject::getComponentInParent() const {
    for (const Transform* t = transform_; t; t = t->parent())
        if (T* c = t->gameObject().getComponent<T>())
            return c;
    return nullptr;
}

template <class T> T* Component::getComponent() const {
    return owner_->getComponent<T>();
}

template <class T> std::vector<T*> findObjectsOfType(bool includeInactive) {
    std::vector<T*> out;
    detail::forEachLoadedObject([&](GameObject& o) {
        if (includeInactive || o.activeInHierarchy())
            for (T* c : o.getComponents<T>())
                out.push_back(c);
    });
    return out;
}

template <class T> T* findObjectOfType(bool includeInactive) {
    T* found = nullptr;
    detail::forEachLoadedObject([&](GameObject& o) {
        if (!found && (includeInactive || o.activeInHierarchy()))
            found = o.getComponent<T>();
    });
    return found;
}

} // namespace engine
