// SceneWorld: what scene and template building asks of the running engine (its assets
// folder, the prefab cache, the object limit, bringing built trees to life). Declared here
// so the scene code stands below the frame, which implements it.
#pragma once

#include "engine/core/object/World.hpp"

#include <cassert>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace engine {

class GameObject;
class Scene;
struct PrefabAsset;

// A prefab template read once per engine, with the error that made it unusable.
struct PrefabEntry {
    std::shared_ptr<const PrefabAsset> asset;
    std::string error;
    bool checking = false; // being checked: a reference to it from inside is fine
};

class SceneWorld : public World {
public:
    // The running engine's, or nullptr (no engine, or one still being made).
    [[nodiscard]] static SceneWorld* current() { return current_; }
    // The same where an engine must be running.
    [[nodiscard]] static SceneWorld& running() {
        assert(current_ && "no engine is running: create an Engine (or a testing::Harness)");
        return *current_;
    }
    // Installs `world` as the current one (for objects too); returns the one it replaces.
    static SceneWorld* setCurrent(SceneWorld* world) {
        SceneWorld* before = current_;
        current_ = world;
        World::setCurrent(world);
        return before;
    }

    [[nodiscard]] virtual const std::filesystem::path& assetsDir() const = 0;
    [[nodiscard]] virtual Scene& activeScene() = 0;
    // Templates by file, read once per engine.
    [[nodiscard]] virtual std::unordered_map<std::string, PrefabEntry>& prefabs() = 0;
    // Creation step for a freshly built tree: awake/onEnable where active.
    virtual void bringToLife(GameObject& root) = 0;

    // --- the object limit ---
    [[nodiscard]] virtual std::size_t maxObjects() const = 0;
    // Whether `count` more objects fit beside the live ones when made in `target`.
    [[nodiscard]] virtual bool roomForObjects(const Scene& target, std::size_t count) const = 0;
    // Logs, once per caller, that it could not create `what` called `name`.
    virtual void reportObjectLimit(std::string_view what, std::string_view name) = 0;

protected:
    SceneWorld() = default;
    ~SceneWorld() = default;

private:
    static inline SceneWorld* current_ = nullptr;
};

} // namespace engine
