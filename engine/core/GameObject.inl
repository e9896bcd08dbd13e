// Template members of GameObject and Component.
#pragma once

#include "engine/core/Transform.hpp"

#include <typeindex>

namespace engine {

namespace detail {
// The registered entry of a type, or nullptr (declared here to keep headers acyclic).
const TypeInfo* typeInfoFor(std::type_index type);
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
            if (auto* t = dynamic_cast<T*>(c.get()))
                return t;
    return nullptr;
}

template <class T> std::vector<T*> GameObject::getComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
        if (!c->destroyed_)
            if (auto* t = dynamic_cast<T*>(c.get()))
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
