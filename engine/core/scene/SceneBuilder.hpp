// SceneBuilder: turns scene and prefab JSON into objects, resolving paths and prefabs.
// A failure names the file, the JSON path and the reason, and leaves nothing behind.
#pragma once

#include "engine/core/object/LoadContext.hpp"
#include "engine/core/object/Scene.hpp"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace engine {

class SceneBuilder final : public LoadContext {
public:
    SceneBuilder(Scene& scene, std::string file) : scene_(scene), file_(std::move(file)) {}
    ~SceneBuilder() override;

    // Reads and checks the template assets/prefabs/<name>.json once per engine, by building
    // it into a scratch scene (which reads the templates it uses the same way). nullptr
    // when the name is refused or the template is broken, with the reason in `error`.
    static std::shared_ptr<const PrefabAsset> loadTemplate(std::string_view name,
                                                           std::string& error);

    // Builds a whole scene document ({"settings": ..., "objects": [...]}).
    std::string buildScene(const nlohmann::json& doc);
    // Builds one instance of a prefab under `parent`; `root` is the new object.
    std::string buildPrefab(const PrefabAsset& prefab, Transform* parent, GameObject*& root);

    void deferReference(std::string path, std::function<std::string(GameObject&)> bind) override;
    std::shared_ptr<const PrefabAsset> prefab(std::string_view name, std::string& error) override;

    // Every object made so far (removed again when the build fails).
    [[nodiscard]] const std::vector<GameObject*>& created() const { return created_; }
    // Whether the build failed at the engine's object limit.
    [[nodiscard]] bool objectLimitReached() const { return objectLimitReached_; }

private:
    struct Deferred {
        std::string path;
        std::string jsonPath;
        int frame = -1; // prefab instance the path is relative to; -1: the scene root
        std::string file;
        std::function<std::string(GameObject&)> bind;
    };

    std::string buildInstance(const PrefabAsset& prefab, Transform* parent, GameObject*& root);
    std::string buildObject(const nlohmann::json& j, Transform* parent, GameObject*& out);
    std::string applyComponents(GameObject& obj, const nlohmann::json& list);
    std::string applyFields(Component& c, const TypeInfo& type, const nlohmann::json& j,
                            bool allowType);
    std::string applyOverrides(GameObject& root, const nlohmann::json& overrides);
    std::string applyObjectKeys(GameObject& obj, const nlohmann::json& j, bool isPrefabUse);
    std::string resolve();
    std::string error(const std::string& reason);
    std::string errorAt(const std::string& file, const std::string& path,
                        const std::string& reason);
    void discard();

    Scene& scene_;
    std::string file_;
    std::vector<GameObject*> created_;
    std::vector<Deferred> deferred_;
    // Every prefab instance built here (their roots anchor relative paths), and the ones
    // being built now, innermost last.
    struct Frame {
        GameObject* root;
        std::string file;
        std::string name;
    };
    std::vector<Frame> frames_;
    std::vector<std::size_t> active_;
    std::string firstError_;
    bool ok_ = true;
    bool objectLimitReached_ = false;
};

} // namespace engine
