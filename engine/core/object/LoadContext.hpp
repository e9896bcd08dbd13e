// LoadContext: what a field reader needs while a scene or prefab is built — the JSON
// path for error lines, deferred reference resolution and asset lookup.
#pragma once

#include "engine/assets/AssetFiles.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

class Component;
class GameObject;
class Scene;
struct FieldInfo;
struct PrefabAsset;

class LoadContext {
public:
    virtual ~LoadContext() = default;

    // Resolves `path` once every object exists: `bind` gets the object at the path and
    // returns an empty string or why it cannot use it.
    virtual void deferReference(std::string path, std::function<std::string(GameObject&)> bind) = 0;
    // The prefab called `name`, or nullptr with `error` set.
    virtual std::shared_ptr<const PrefabAsset> prefab(std::string_view name,
                                                      std::string& error) = 0;

    // Records the failure at the current JSON path and returns `reason`, so a reader can
    // write `return ctx.fail("...")`.
    std::string fail(std::string reason) {
        if (failReason_.empty()) {
            failPath_ = path();
            failReason_ = reason;
        }
        return reason;
    }
    [[nodiscard]] const std::string& failPath() const { return failPath_; }
    [[nodiscard]] const std::string& failReason() const { return failReason_; }
    void clearFailure() {
        failPath_.clear();
        failReason_.clear();
    }

    // The JSON pointer of what is being read ("/objects/2/components/0/timer"), for error
    // lines: a key of the file is quoted as an excerpt.
    [[nodiscard]] std::string path() const {
        std::string p;
        for (const auto& s : path_)
            p += "/" + textExcerpt(s);
        return p.empty() ? "/" : p;
    }
    // Replaces the path stack (reading another file), returning the old one.
    std::vector<std::string> swapPath(std::vector<std::string> path) {
        std::swap(path, path_);
        return path;
    }
    // Pushes a path segment for the lifetime of the scope.
    class Scope {
    public:
        Scope(LoadContext& ctx, std::string segment) : ctx_(ctx) {
            ctx_.path_.push_back(std::move(segment));
        }
        ~Scope() { ctx_.path_.pop_back(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        LoadContext& ctx_;
    };

private:
    std::vector<std::string> path_;
    std::string failPath_;
    std::string failReason_;
};

// References resolve at once, against a scene whose objects already exist: a field set
// from outside the scene file (a --set override, an inspector edit).
class ImmediateContext final : public LoadContext {
public:
    explicit ImmediateContext(Scene& scene) : scene_(scene) {}
    void deferReference(std::string path, std::function<std::string(GameObject&)> bind) override;
    std::shared_ptr<const PrefabAsset> prefab(std::string_view name, std::string& error) override;
    std::string error; // the first reference that could not be bound

private:
    Scene& scene_;
};

// Writes `value` into `field` of `target` through the field's codec, as a scene file
// would, references resolving in `scene`. Returns "" or why the value was refused.
std::string writeField(Component& target, const FieldInfo& field, const nlohmann::json& value,
                       Scene& scene);

// Maps objects of an original tree to their copies while a live object is instantiated.
class CopyContext {
public:
    // The copy of `original`, or nullptr when it is outside the copied tree.
    [[nodiscard]] GameObject* copyOf(const GameObject* original) const {
        auto it = map_.find(original);
        return it == map_.end() ? nullptr : it->second;
    }
    void add(const GameObject* original, GameObject* copy) { map_[original] = copy; }

private:
    std::unordered_map<const GameObject*, GameObject*> map_;
};

} // namespace engine
