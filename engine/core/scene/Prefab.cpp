/*
 * Turns a template name into a shared Prefab handle, and makes running objects from a template or
 * from a live object. Both instantiate overloads check the object limit first, finish the whole
 * tree with its fields, add "(Clone)" to the root's name and end in placeAndStart, so nothing half
 * built is brought to life. The template overload leaves the building to SceneBuilder. The live
 * overload copies the tree itself, in passes that share a CopyContext and a list of source and
 * copy pairs.
 */
#include "engine/core/scene/Prefab.hpp"
#include "engine/core/scene/PrefabAsset.hpp"

#include "engine/assets/AssetFiles.hpp"
#include "engine/core/base/Log.hpp"
#include "engine/core/base/Trace.hpp"
#include "engine/core/object/Reflection.hpp"
#include "engine/core/scene/SceneBuilder.hpp"
#include "engine/core/scene/SceneWorld.hpp"

#include <algorithm>

namespace engine {

const std::string& Prefab::name() const {
    // Static, so the reference returned for an empty handle stays valid after the call.
    static const std::string none;
    return asset_ ? asset_->name : none;
}

Prefab Prefab::load(std::string_view name, std::string* error) {
    if (auto bad = assetNameError(name); !bad.empty()) {
        if (error)
            *error = bad;
        else
            Log::error("Prefab refused: " + bad);
        return {};
    }
    std::string err;
    auto asset = SceneBuilder::loadTemplate(name, err);
    if (!asset) {
        if (error)
            *error = err;
        else
            Log::error("Prefab '" + textExcerpt(name) + "' is unusable: " + err);
        return {};
    }
    return Prefab(std::move(asset));
}

// The pose is set before bringToLife, so code that runs there already sees the final place. A
// missing position or rotation leaves what the build or copy gave the root.
static void placeAndStart(GameObject& root, std::optional<glm::vec3> position,
                          std::optional<glm::quat> rotation, const std::string& source) {
    if (position)
        root.transform().setPosition(*position);
    if (rotation)
        root.transform().setRotation(*rotation);
    SceneWorld::running().bringToLife(root);
    Trace::event("spawn", {{"obj", root.path()}, {"prefab", source}});
}

GameObject* instantiate(const Prefab& prefab, std::optional<glm::vec3> position,
                        std::optional<glm::quat> rotation, Transform* parent) {
    if (!prefab) {
        Log::error("Cannot instantiate an empty prefab reference.");
        return nullptr;
    }
    SceneWorld& world = SceneWorld::running();
    Scene& scene = parent ? parent->gameObject().scene() : world.activeScene();
    // Refused before anything is built (a bundle's template does not know its count: one).
    if (!world.roomForObjects(scene, std::max<std::size_t>(prefab.asset()->objectCount, 1))) {
        world.reportObjectLimit("an instance of prefab", prefab.name());
        return nullptr;
    }
    SceneBuilder builder(scene, prefab.asset()->file);
    GameObject* root = nullptr;
    // buildPrefab discards its own objects when it fails, so there is nothing to remove here. The
    // limit can still be met during the build, and is then reported as the limit and not as a
    // broken prefab.
    if (auto err = builder.buildPrefab(*prefab.asset(), parent, root); !err.empty() || !root) {
        if (builder.objectLimitReached())
            world.reportObjectLimit("an instance of prefab", prefab.name());
        else
            Log::error("Could not instantiate prefab '" + prefab.name() + "': " + err);
        return nullptr;
    }
    root->setName(root->name() + "(Clone)");
    placeAndStart(*root, position, rotation, prefab.name());
    return root;
}

namespace {
void copyFields(const TypeInfo* type, const Component& from, Component& to,
                const CopyContext& ctx) {
    // Goes from the component's own type up through its bases, so inherited fields are copied too.
    for (const TypeInfo* t = type; t; t = t->base)
        for (const auto& f : t->fields)
            f.copy(&from, &to, ctx);
}
} // namespace

// Copies objects first, then components, then fields. Fields come last because a reference in one
// may point to any object of the tree, and that object's copy must already be known to ctx.
GameObject* instantiate(const GameObject& original, std::optional<glm::vec3> position,
                        std::optional<glm::quat> rotation, Transform* parent) {
    SceneWorld& world = SceneWorld::running();
    Scene& scene = parent ? parent->gameObject().scene() : world.activeScene();
    std::size_t count = 0;
    // Counts with a stack: each round pops one object and adds one, so a root with two live
    // childless children gives 3. A destroyed child is left out with all below it, as in the copy
    // loop, so the count matches what will be created.
    for (std::vector<const GameObject*> open{&original}; !open.empty(); ++count) {
        const GameObject* o = open.back();
        open.pop_back();
        for (Transform* c : o->transform().children())
            if (!c->gameObject().isDestroyed())
                open.push_back(&c->gameObject());
    }
    if (!world.roomForObjects(scene, count)) {
        world.reportObjectLimit("a copy of", original.name());
        return nullptr;
    }
    CopyContext ctx;
    std::vector<std::pair<const GameObject*, GameObject*>> pairs;

    // Structure first, so references anywhere in the tree can be mapped.
    struct Item {
        const GameObject* src;
        Transform* parent;
    };
    std::vector<Item> todo{{&original, parent}};
    GameObject* root = nullptr;
    // The list grows while it is walked, so items are read by index: push_back may move them. A
    // parent is copied before its children are queued, so its Transform is ready to take them.
    for (std::size_t i = 0; i < todo.size(); ++i) {
        const GameObject& src = *todo[i].src;
        GameObject& copy = scene.createObject(src.name(), todo[i].parent);
        if (!root)
            root = &copy;
        copy.setTag(src.tag());
        copy.setStatic(src.isStatic());
        const Transform& st = src.transform();
        if (i == 0) {
            // The root keeps its world pose (under the new parent when given).
            copy.transform().setPosition(st.position());
            copy.transform().setRotation(st.rotation());
            copy.transform().setLocalScale(st.localScale());
        } else {
            // Below the root the local pose is enough, since these objects follow the root
            // wherever it is placed.
            copy.transform().setLocalPosition(st.localPosition());
            copy.transform().setLocalRotation(st.localRotation());
            copy.transform().setLocalScale(st.localScale());
        }
        if (!src.activeSelf())
            copy.setActive(false);
        ctx.add(&src, &copy);
        pairs.emplace_back(&src, &copy);
        for (Transform* c : st.children())
            if (!c->gameObject().isDestroyed())
                todo.push_back({&c->gameObject(), &copy.transform()});
    }
    for (auto& [src, copy] : pairs) {
        for (const auto& c : src->components()) {
            // The Transform came with the new object, and its values were copied above.
            if (dynamic_cast<const Transform*>(c.get()))
                continue;
            const TypeInfo* type = c->typeInfo();
            if (!type || !type->create) {
                Log::warning("Copy of '" + src->path() +
                             "' leaves out a component that is not "
                             "registered.");
                continue;
            }
            Component* made = copy->addComponent(*type);
            if (!made)
                continue;
            made->setEnabled(c->enabled());
        }
    }
    // Walks both component lists from 1, past the Transform. k moves on only after a match, so a
    // source component left out above does not shift the pairing: with A, X, B in the source and
    // A, B in the copy, X is passed over while k waits at B.
    for (auto& [src, copy] : pairs) {
        std::size_t k = 1;
        for (std::size_t i = 1; i < src->components().size(); ++i) {
            const Component& from = *src->components()[i];
            if (k >= copy->components().size())
                break;
            Component& to = *copy->components()[k];
            if (to.typeInfo() != from.typeInfo())
                continue; // skipped above
            copyFields(from.typeInfo(), from, to, ctx);
            ++k;
        }
    }
    root->setName(original.name() + "(Clone)");
    placeAndStart(*root, position, rotation, original.name());
    return root;
}

} // namespace engine
