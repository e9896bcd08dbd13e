/*
 * Owns a scene's objects, finds them by path and moves them between scenes when a Transform
 * changes parent. setParent() relinks the Transforms first, then adopt() hands the subtree's
 * ownership over, and refreshActive() comes last so that it sees the new parent.
 */
#include "engine/core/object/Scene.hpp"

#include "engine/core/object/Transform.hpp"

#include <algorithm>

namespace engine {

Scene::~Scene() {
    // Children first, so no object outlives the parent it points at.
    while (!objects_.empty())
        objects_.pop_back();
}

std::vector<GameObject*> Scene::rootObjects() const {
    std::vector<GameObject*> roots;
    for (const auto& o : objects_)
        if (!o->transform().parent())
            roots.push_back(o.get());
    return roots;
}

GameObject* Scene::findPath(std::string_view path) const {
    if (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    // "Root/Child/Name" splits into "Root" and "Child/Name". Without a slash, substr(0, npos)
    // takes the whole path. If the rest is not found under one root, the loop goes on to other
    // roots of the same name.
    auto slash = path.find('/');
    std::string_view rootName = path.substr(0, slash);
    for (const auto& o : objects_) {
        if (o->transform().parent() || o->name() != rootName || o->isDestroyed())
            continue;
        if (slash == std::string_view::npos)
            return o.get();
        if (Transform* t = o->transform().find(path.substr(slash + 1)))
            return &t->gameObject();
    }
    return nullptr;
}

GameObject& Scene::createObject(std::string name, Transform* parent) {
    objects_.push_back(std::unique_ptr<GameObject>(new GameObject(*this, std::move(name))));
    GameObject& o = *objects_.back();
    // Both branches compute the active flag, which starts out false. setParent() refreshes with
    // notify on, but the new object is not live yet, so it gets no callback.
    if (parent)
        o.transform().setParent(parent, false);
    else
        o.refreshActive(false);
    return o;
}

std::unique_ptr<GameObject> Scene::release(GameObject& object) {
    auto it = std::find_if(objects_.begin(), objects_.end(),
                           [&](const auto& p) { return p.get() == &object; });
    if (it == objects_.end())
        return nullptr;
    // Moved out before the erase, which would otherwise destroy the object.
    auto owned = std::move(*it);
    objects_.erase(it);
    return owned;
}

void Scene::adopt(GameObject& object) {
    std::vector<GameObject*> subtree{&object};
    // Indexed because the vector grows during the walk, which can invalidate iterators. Parents
    // are listed before their children.
    for (std::size_t i = 0; i < subtree.size(); ++i)
        for (Transform* c : subtree[i]->transform().children())
            subtree.push_back(&c->gameObject());
    for (GameObject* o : subtree) {
        if (&o->scene() == this)
            continue;
        // The old scene is reached through o->scene(), so the release must come before scene_ is
        // changed.
        auto owned = o->scene().release(*o);
        o->scene_ = this;
        if (owned)
            objects_.push_back(std::move(owned));
    }
}

// Reparenting can move an object into another scene (the kept objects or the active
// one), so it is defined beside the scene's adoption.
void Transform::setParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_)
        return;
    for (Transform* p = parent; p; p = p->parent_)
        if (p == this)
            return; // would make a cycle
    // The world pose is read before detaching, because afterwards the old parent no longer
    // contributes to it.
    glm::vec3 wp = position();
    glm::quat wr = rotation();
    glm::vec3 ws = lossyScale();
    detachFromParent();
    parent_ = parent;
    if (parent) {
        parent->children_.push_back(this);
        GameObject::structureChanged();
    }
    if (worldPositionStays) {
        localPosition_ = parent ? glm::vec3(parent->worldToLocalMatrix() * glm::vec4(wp, 1)) : wp;
        localRotation_ = glm::normalize(parent ? glm::inverse(parent->rotation()) * wr : wr);
        glm::vec3 ps = parent ? parent->lossyScale() : glm::vec3(1);
        // Divides per axis: a world scale of 6 under a parent scale of 2 gives a local 3. Where
        // the parent's scale is 0, the world value is kept to avoid dividing by zero.
        localScale_ = glm::vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                                ps.z != 0 ? ws.z / ps.z : ws.z);
    }
    touched();
    GameObject& obj = gameObject();
    // An object moved between the kept objects and a scene changes owner.
    Scene& target = parent ? parent->gameObject().scene() : obj.scene();
    if (&target != &obj.scene())
        target.adopt(obj);
    obj.refreshActive(true);
}

} // namespace engine
