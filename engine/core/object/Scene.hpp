// Scene: the objects of one loaded scene file, in creation order, with its settings.
#pragma once

#include "engine/core/object/GameObject.hpp"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Scene {
public:
    Scene(std::string name, int buildIndex) : name_(std::move(name)), buildIndex_(buildIndex) {}
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    [[nodiscard]] const std::string& name() const { return name_; }
    // Index in the build list; -1 for a scene not in it.
    [[nodiscard]] int buildIndex() const { return buildIndex_; }
    // The scene file's "settings" object (navigation and the like).
    [[nodiscard]] const nlohmann::json& settings() const { return settings_; }
    void setSettings(nlohmann::json s) { settings_ = std::move(s); }

    // Root objects in scene order.
    [[nodiscard]] std::vector<GameObject*> rootObjects() const;
    // Every object, in creation order.
    [[nodiscard]] const std::vector<std::unique_ptr<GameObject>>& objects() const {
        return objects_;
    }
    // The object at "Root/Child" (inactive ones too), or nullptr.
    [[nodiscard]] GameObject* findPath(std::string_view path) const;

    // Makes a new object under `parent` (nullptr: at the root). No callbacks run.
    GameObject& createObject(std::string name, Transform* parent = nullptr);
    // Moves an object and its children into this scene.
    void adopt(GameObject& object);

private:
    friend class EngineInternal;
    friend class SceneLoader;
    friend class SceneBuilder;
    std::unique_ptr<GameObject> release(GameObject& object);

    std::string name_;
    int buildIndex_;
    nlohmann::json settings_ = nlohmann::json::object();
    std::vector<std::unique_ptr<GameObject>> objects_;
};

} // namespace engine
