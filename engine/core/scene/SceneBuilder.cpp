/*
 * Builds the objects of a scene or a prefab from JSON, and takes them all back if anything fails.
 * buildScene and buildPrefab are the outer steps; below them buildObject and applyObjectKeys call
 * each other down the tree, with buildInstance opening a frame for a prefab used inside it.
 * References met on the way are queued, and resolve binds them once the whole tree exists. The
 * first error clears ok_ and stays in firstError_; loops and callers watch ok_, so many returned
 * texts are ignored. Frames record which file and which root a queued path belongs to.
 */
#include "engine/core/scene/SceneBuilder.hpp"

#include "engine/assets/AssetFiles.hpp"
#include "engine/core/base/Math.hpp"
#include "engine/core/object/Reflection.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/core/scene/PrefabAsset.hpp"
#include "engine/core/scene/SceneWorld.hpp"

#include <algorithm>

namespace engine {

using nlohmann::json;

namespace {
// Prefab names whose structure is being built right now, across nested builders: a name
// that comes round again is a cycle.
std::vector<std::string> structuralStack;

// Starts at the earlier use of the repeated name: a stack of A, B, C that meets B again gives "B
// -> C -> B", without A.
std::string joinCycle(const std::vector<std::string>& stack, const std::string& again) {
    std::string s;
    auto it = std::find(stack.begin(), stack.end(), again);
    for (; it != stack.end(); ++it)
        s += *it + " -> ";
    return s + again;
}
} // namespace

SceneBuilder::~SceneBuilder() = default;

// Only the first error is recorded. Later calls return that same text, so a follow-up error met
// while the recursion unwinds cannot hide the cause.
std::string SceneBuilder::errorAt(const std::string& file, const std::string& path,
                                  const std::string& reason) {
    if (ok_) {
        ok_ = false;
        firstError_ = file + ": " + path + ": " + reason;
    }
    return firstError_;
}

std::string SceneBuilder::error(const std::string& reason) {
    // No active frame once a prefab instance is done: the error is the scene file's.
    const std::string& file = active_.empty() ? file_ : frames_[active_.back()].file;
    return errorAt(file, path(), reason);
}

// Saves the JSON path, file and frame now, because the build has moved on by the time resolve
// runs. Frame -1 means a search of the whole scene; any other frame limits the search to that
// instance. The overrides of a prefab use are read after its frame is popped, so their references
// belong to the file that wrote the overrides.
void SceneBuilder::deferReference(std::string path, std::function<std::string(GameObject&)> bind) {
    Deferred d;
    d.path = std::move(path);
    d.jsonPath = this->path();
    d.frame = active_.empty() ? -1 : int(active_.back());
    d.file = active_.empty() ? file_ : frames_[active_.back()].file;
    d.bind = std::move(bind);
    deferred_.push_back(std::move(d));
}

std::shared_ptr<const PrefabAsset> SceneBuilder::prefab(std::string_view name, std::string& err) {
    return loadTemplate(name, err);
}

// Reads and checks a template on its first use and answers from the world's cache afterwards. A
// failure is cached as well, so a broken file gives the same error again without being read again.
std::shared_ptr<const PrefabAsset> SceneBuilder::loadTemplate(std::string_view name,
                                                              std::string& error) {
    if (auto bad = assetNameError(name); !bad.empty()) {
        error = bad;
        return nullptr;
    }
    SceneWorld& world = SceneWorld::running();
    auto file = (world.assetsDir() / "prefabs" / (std::string(name) + ".json")).string();
    auto& cache = world.prefabs();
    auto it = cache.find(file);
    if (it == cache.end()) {
        PrefabEntry entry;
        JsonFile f = readJsonFile(file);
        if (!f.ok()) {
            entry.error = textExcerpt(file, 240) + ": /: " + f.error;
            it = cache.emplace(file, std::move(entry)).first;
        } else {
            auto asset = std::make_shared<PrefabAsset>();
            asset->name = std::string(name);
            asset->file = file;
            asset->root = std::move(f.value);
            entry.asset = asset;
            entry.checking = true;
            // Cached before the check below, so a template with a field that names itself finds
            // this entry during its own check instead of loading again without end.
            it = cache.emplace(file, std::move(entry)).first;
            // Build it once into a scratch scene to find every error up front.
            Scene scratch("prefab check", -1);
            SceneBuilder builder(scratch, file);
            GameObject* root = nullptr;
            std::string err = builder.buildPrefab(*asset, nullptr, root);
            // Nested prefabs are built by this same builder, so their objects are in the count
            // too.
            asset->objectCount = builder.created().size();
            // The check may have added other templates to the cache, so the entry is looked up
            // afresh instead of through the older iterator.
            auto& e = cache[file];
            e.checking = false;
            if (!err.empty()) {
                e.error = err;
                // A null asset is what marks the entry as failed: the end of this function hands
                // out the error only then.
                e.asset.reset();
            }
            it = cache.find(file);
        }
    }
    const PrefabEntry& entry = it->second;
    if (!entry.asset)
        error = entry.error;
    return entry.asset;
}

// Goes from newest to oldest. A child is created after its parent, so it is detached and destroyed
// while the parent still exists.
void SceneBuilder::discard() {
    for (auto it = created_.rbegin(); it != created_.rend(); ++it) {
        (*it)->transform().detachFromParent();
        scene_.release(**it).reset();
    }
    created_.clear();
}

std::string SceneBuilder::buildScene(const json& doc) {
    if (!doc.is_object()) {
        errorAt(file_, "/", "expected a scene object, got " + std::string(doc.type_name()));
        return firstError_;
    }
    // Goes through the top-level keys before building, so an unknown key is refused while there
    // are still no objects to discard.
    for (const auto& [key, value] : doc.items()) {
        if (key == "settings") {
            if (!value.is_object()) {
                errorAt(file_, "/settings", "expected an object");
                return firstError_;
            }
            scene_.setSettings(value);
        } else if (key != "objects") {
            errorAt(file_, "/" + textExcerpt(key), "unknown key " + jsonExcerpt(key));
            return firstError_;
        }
    }
    if (doc.contains("objects")) {
        const json& objects = doc["objects"];
        // A Scope adds one step to the JSON path while it lives, so an error in the third object
        // is reported under "objects" and then "2".
        LoadContext::Scope s(*this, "objects");
        if (!objects.is_array()) {
            error("expected a list of objects");
            return firstError_;
        }
        for (std::size_t i = 0; i < objects.size() && ok_; ++i) {
            LoadContext::Scope si(*this, std::to_string(i));
            GameObject* out = nullptr;
            buildObject(objects[i], nullptr, out);
        }
    }
    // Bound only after the last object exists, so a reference may point to an object further down
    // the list.
    if (ok_)
        resolve();
    if (!ok_)
        discard();
    return ok_ ? std::string() : firstError_;
}

// Builds one template inside a frame of its own and with an empty JSON path, so errors and
// references in it are tied to the prefab's file and not to the file that uses it. References stay
// queued for the outer build to resolve. Only active_ is popped at the end: the frame itself must
// stay in frames_, because queued references hold its index.
std::string SceneBuilder::buildInstance(const PrefabAsset& asset, Transform* parent,
                                        GameObject*& root) {
    root = nullptr;
    if (std::find(structuralStack.begin(), structuralStack.end(), asset.name) !=
        structuralStack.end())
        return error("prefab cycle: " + joinCycle(structuralStack, asset.name));
    structuralStack.push_back(asset.name);
    frames_.push_back({nullptr, asset.file, asset.name});
    active_.push_back(frames_.size() - 1);
    auto saved = swapPath({});
    buildObject(asset.root, parent, root);
    swapPath(std::move(saved));
    // Nested instances may have added frames behind this one, so it is not always the last in
    // frames_. They have popped their own indices by now, so active_ ends with this one again.
    if (root)
        frames_[active_.back()].root = root;
    active_.pop_back();
    structuralStack.pop_back();
    return ok_ ? std::string() : firstError_;
}

std::string SceneBuilder::buildPrefab(const PrefabAsset& asset, Transform* parent,
                                      GameObject*& root) {
    buildInstance(asset, parent, root);
    if (ok_)
        resolve();
    if (!ok_) {
        discard();
        // The root may have been set before a later key failed, and discard has just destroyed it.
        root = nullptr;
    }
    return ok_ ? std::string() : firstError_;
}

// Creates a plain object or expands a prefab use, then applies the entry's keys. `out` is set
// before those keys are read, so it can be non-null after a failure; ok_ tells whether the object
// is usable.
std::string SceneBuilder::buildObject(const json& j, Transform* parent, GameObject*& out) {
    out = nullptr;
    if (!j.is_object())
        return error("expected an object, got " + std::string(j.type_name()));

    if (j.contains("prefab")) {
        const json& name = j["prefab"];
        LoadContext::Scope s(*this, "prefab");
        if (!name.is_string())
            return error(detail::typeError("a prefab name", name));
        std::string n = name.get<std::string>();
        // The stack is shared with the builders that loadTemplate starts, so a cycle through
        // several files is found while they are first checked: A using B using A gives "A -> B ->
        // A".
        if (std::find(structuralStack.begin(), structuralStack.end(), n) != structuralStack.end())
            return error("prefab cycle: " + joinCycle(structuralStack, n));
        std::string perr;
        auto asset = loadTemplate(n, perr);
        if (!asset)
            return error("reference to missing or broken prefab " + jsonExcerpt(n) + ": " + perr);
        GameObject* root = nullptr;
        buildInstance(*asset, parent, root);
        if (!ok_ || !root)
            return firstError_;
        out = root;
        // Applied on top of what the template set, so a "position" here replaces that of the
        // template's root.
        return applyObjectKeys(*root, j, true);
    }

    std::string name = "GameObject";
    if (j.contains("name")) {
        LoadContext::Scope s(*this, "name");
        if (!j["name"].is_string())
            return error(detail::typeError("a name", j["name"]));
        name = j["name"].get<std::string>();
    }
    // Checked for each object, as the size of the tree is not known beforehand. The flag lets
    // instantiate tell a full world from a faulty document.
    if (SceneWorld* world = SceneWorld::current(); world && !world->roomForObjects(scene_, 1)) {
        objectLimitReached_ = true;
        return error("the engine's object limit of " + std::to_string(world->maxObjects()) +
                     " live objects is reached");
    }
    GameObject& obj = scene_.createObject(name, parent);
    // Recorded before its keys are applied, so discard also finds an object whose own keys fail.
    created_.push_back(&obj);
    out = &obj;
    return applyObjectKeys(obj, j, false);
}

std::string SceneBuilder::applyObjectKeys(GameObject& obj, const json& j, bool isPrefabUse) {
    // nlohmann::json keeps keys sorted by default, so they are applied in alphabetical order and
    // not in the file's. "children" therefore comes before "overrides", and an override can reach
    // a child that the same prefab use adds.
    for (const auto& [key, value] : j.items()) {
        if (!ok_)
            break;
        LoadContext::Scope s(*this, key);
        if (key == "name") {
            if (!value.is_string())
                return error(detail::typeError("a name", value));
            obj.setName(value.get<std::string>());
        } else if (key == "tag") {
            if (!value.is_string())
                return error(detail::typeError("a tag", value));
            obj.setTag(value.get<std::string>());
        } else if (key == "active") {
            if (!value.is_boolean())
                return error(detail::typeError("a boolean", value));
            obj.activeSelf_ = value.get<bool>();
            obj.refreshActive(false);
        } else if (key == "static") {
            if (!value.is_boolean())
                return error(detail::typeError("a boolean", value));
            obj.setStatic(value.get<bool>());
        } else if (key == "position" || key == "scale") {
            glm::vec3 v;
            // Writes three floats starting at v[0], which works because glm::vec3 stores its
            // components side by side.
            if (auto e = detail::readFloats<3>(&v[0], value, *this); !e.empty())
                return error(e);
            if (key == "position")
                obj.transform().setLocalPosition(v);
            else
                obj.transform().setLocalScale(v);
        } else if (key == "rotation") {
            glm::vec3 v;
            if (auto e = detail::readFloats<3>(&v[0], value, *this); !e.empty())
                return error(e);
            obj.transform().setLocalRotation(eulerToQuat(v));
        } else if (key == "components") {
            if (isPrefabUse)
                return error("a prefab instance changes components through \"overrides\"");
            applyComponents(obj, value);
        } else if (key == "children") {
            if (!value.is_array())
                return error(detail::typeError("a list of objects", value));
            for (std::size_t i = 0; i < value.size() && ok_; ++i) {
                LoadContext::Scope si(*this, std::to_string(i));
                GameObject* child = nullptr;
                buildObject(value[i], &obj.transform(), child);
            }
        } else if (key == "overrides") {
            if (!isPrefabUse)
                return error("\"overrides\" only applies to a prefab instance");
            applyOverrides(obj, value);
        } else if (key == "prefab" && isPrefabUse) {
            // handled by the caller
        } else {
            return error("unknown key " + jsonExcerpt(key));
        }
    }
    return ok_ ? std::string() : firstError_;
}

std::string SceneBuilder::applyComponents(GameObject& obj, const json& list) {
    if (!list.is_array())
        return error(detail::typeError("a list of components", list));
    for (std::size_t i = 0; i < list.size() && ok_; ++i) {
        LoadContext::Scope si(*this, std::to_string(i));
        const json& cj = list[i];
        if (!cj.is_object())
            return error(detail::typeError("a component object", cj));
        if (!cj.contains("type") || !cj["type"].is_string()) {
            LoadContext::Scope st(*this, "type");
            return error("a component needs a \"type\" name");
        }
        std::string typeName = cj["type"].get<std::string>();
        const TypeInfo* type = Registry::instance().find(typeName);
        if (!type) {
            LoadContext::Scope st(*this, "type");
            return error("unknown component type " + jsonExcerpt(typeName));
        }
        if (type->type == typeid(Transform)) {
            LoadContext::Scope st(*this, "type");
            return error("the Transform is set through the object's position, rotation and scale");
        }
        if (!type->create) {
            LoadContext::Scope st(*this, "type");
            return error("component type " + jsonExcerpt(typeName) + " cannot be created");
        }
        // isA also matches derived types, so a component whose type derives from this one blocks
        // it just as one of the same type does.
        if (type->disallowMultiple)
            for (const auto& c : obj.components())
                if (c->typeInfo() && c->typeInfo()->isA(*type)) {
                    LoadContext::Scope st(*this, "type");
                    return error("only one " + typeName + " is allowed on an object");
                }
        // Attached before its fields are read, so each load works on a component that already
        // belongs to its object.
        Component& c = obj.attach(type->create(), type, type->hooks);
        applyFields(c, *type, cj, true);
    }
    return ok_ ? std::string() : firstError_;
}

std::string SceneBuilder::applyFields(Component& c, const TypeInfo& type, const json& j,
                                      bool allowType) {
    if (!j.is_object())
        return error(detail::typeError("an object of fields", j));
    for (const auto& [key, value] : j.items()) {
        if (!ok_)
            break;
        // A component entry carries its "type" beside its fields, so it is passed over there. In
        // overrides the type is in the key, and "type" is looked up like any other field.
        if (allowType && key == "type")
            continue;
        LoadContext::Scope s(*this, key);
        if (key == "enabled") {
            if (!value.is_boolean())
                return error(detail::typeError("a boolean", value));
            c.enabled_ = value.get<bool>();
            continue;
        }
        const FieldInfo* field = type.findField(key);
        if (!field)
            return error("unknown field " + jsonExcerpt(key) + " of " + type.name);
        // Drops what an earlier load recorded, so a failure read below can only come from this
        // field.
        clearFailure();
        if (auto e = field->load(&c, value, *this); !e.empty()) {
            const std::string& file = active_.empty() ? file_ : frames_[active_.back()].file;
            // A load that recorded its failure gives the deeper path, such as one item of a list.
            // Without one, the field's own path and the returned text are used.
            return errorAt(file, failPath().empty() ? path() : failPath(),
                           failReason().empty() ? e : failReason());
        }
    }
    return ok_ ? std::string() : firstError_;
}

std::string SceneBuilder::applyOverrides(GameObject& root, const json& overrides) {
    if (!overrides.is_object())
        return error(detail::typeError("an object of overrides", overrides));
    for (const auto& [key, fields] : overrides.items()) {
        if (!ok_)
            break;
        LoadContext::Scope s(*this, key);
        // "Type" on the instance's root, or "Child/Path:Type" below it.
        std::string objPath, typeName = key;
        // Split at the last colon: "Arm/Hand:Light" gives the path "Arm/Hand" and the type
        // "Light", while plain "Light" has no path and stays on the root.
        if (auto colon = key.rfind(':'); colon != std::string::npos) {
            objPath = key.substr(0, colon);
            typeName = key.substr(colon + 1);
        }
        GameObject* target = &root;
        if (!objPath.empty()) {
            Transform* t = root.transform().find(objPath);
            if (!t)
                return error("the prefab has no object " + jsonExcerpt(objPath));
            target = &t->gameObject();
        }
        const TypeInfo* type = Registry::instance().find(typeName);
        if (!type)
            return error("unknown component type " + jsonExcerpt(typeName));
        Component* comp = nullptr;
        // Takes the first component of the named type or of one derived from it, so a second match
        // on the same object cannot be reached by an override.
        for (const auto& c : target->components())
            if (c->typeInfo() && c->typeInfo()->isA(*type)) {
                comp = c.get();
                break;
            }
        if (!comp)
            return error("the prefab's object " + jsonExcerpt(target->name()) + " has no " +
                         textExcerpt(typeName));
        // Fields are looked up in the type the key names, not in the component's own. A field
        // declared only by a derived type needs that type in the key.
        applyFields(*comp, *type, fields, false);
    }
    return ok_ ? std::string() : firstError_;
}

// Binds the queued references in the order they were met and stops at the first that fails. Each
// error names the file and JSON path saved with the reference, not the place the build has
// reached.
std::string SceneBuilder::resolve() {
    for (auto& d : deferred_) {
        if (!ok_)
            break;
        GameObject* base = d.frame < 0 ? nullptr : frames_[std::size_t(d.frame)].root;
        GameObject* target = nullptr;
        if (d.frame < 0) {
            target = scene_.findPath(d.path);
        } else if (base) {
            // Inside an instance, an empty path, "." and the root's own name all mean the root.
            // Other paths are tried below the root first, and then with the root's name cut off:
            // under a root "Tank", "Tank/Gun" is looked up as "Gun" if the full path finds
            // nothing.
            if (d.path.empty() || d.path == "." || d.path == base->name()) {
                target = base;
            } else if (Transform* t = base->transform().find(d.path)) {
                target = &t->gameObject();
            } else if (d.path.rfind(base->name() + "/", 0) == 0) {
                if (Transform* t2 = base->transform().find(d.path.substr(base->name().size() + 1)))
                    target = &t2->gameObject();
            }
        }
        if (!target)
            return errorAt(d.file, d.jsonPath,
                           "reference to missing object " + jsonExcerpt(d.path));
        if (auto e = d.bind(*target); !e.empty())
            return errorAt(d.file, d.jsonPath, jsonExcerpt(d.path) + ": " + e);
    }
    deferred_.clear();
    return ok_ ? std::string() : firstError_;
}

} // namespace engine
