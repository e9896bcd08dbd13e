// SceneLoader: the build list, scene requests (the last of a frame wins; background loads
// over three frames), parsing a scene file into a new scene and making it the active one,
// kept objects, and the prefab templates read so far. Core-internal.
#pragma once

#include "engine/core/frame/AsyncOperation.hpp"
#include "engine/core/object/Scene.hpp"
#include "engine/core/scene/SceneDocument.hpp"
#include "engine/core/scene/SceneWorld.hpp"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

class EngineInternal;
struct PrefabAsset;

// Where a requested scene comes from.
struct SceneRequest {
    std::string name;
    int buildIndex = -1;
    std::shared_ptr<AsyncOperation> async;
    // Background loads: the file is read in the frame of the request, the next frame is
    // drawn with that progress, and the scene is built in the one after.
    int asyncStep = 0;
    std::shared_ptr<const nlohmann::json> document; // read ahead by a background load
    std::string file;                               // where the document came from
};

class SceneLoader {
public:
    explicit SceneLoader(EngineInternal& world);
    ~SceneLoader();

    std::string loadBuildList();
    [[nodiscard]] int buildIndexOf(std::string_view name) const;
    [[nodiscard]] const std::vector<std::string>& buildList() const { return buildList_; }
    [[nodiscard]] const std::string& identifier() const { return identifier_; }
    [[nodiscard]] const std::string& firstScene() const { return firstScene_; }

    // Loads a scene now: by name from assets/scenes/, or from a parsed document.
    std::string loadNow(std::string_view name);
    std::string loadDocument(const nlohmann::json& doc, const std::string& name,
                             const std::string& file);
    // Queues a load for the end of the frame; unknown scenes are logged and dropped.
    void request(SceneRequest request);
    // Step 9: a background load moves on (one activation per frame), then a plain one.
    void activateRequested();
    // Whether a load is queued or a background load is under way.
    [[nodiscard]] bool changing() const { return pending_ || !asyncLoads_.empty(); }

    // Scene documents from outside assets/scenes/, searched last provided first.
    void provide(std::shared_ptr<const SceneDocument> document);
    void withdraw(const SceneDocument& document);
    [[nodiscard]] const SceneDocument* provided(std::string_view name) const;

    [[nodiscard]] Scene& active() { return *active_; }
    [[nodiscard]] Scene& kept() { return *kept_; }
    [[nodiscard]] const Scene& active() const { return *active_; }
    [[nodiscard]] const Scene& kept() const { return *kept_; }
    void keep(GameObject& object);
    // Ends every object of the active scene (callbacks first, then one sweep).
    void unloadActive();
    // At exit: the active scene goes, then the kept objects in reverse order.
    void unloadAll();

    [[nodiscard]] std::unordered_map<std::string, PrefabEntry>& prefabs() { return prefabs_; }

private:
    std::string load(SceneRequest& request);
    // Ends a background load: done, with progress 1 when `error` is empty.
    static void finish(AsyncOperation& op, std::string error);
    // Reads and parses the scene file of `request` into its document; returns an empty
    // string or the error, which is logged.
    std::string read(SceneRequest& request);

    EngineInternal& world_;
    std::unique_ptr<Scene> kept_;
    std::unique_ptr<Scene> active_;
    std::vector<std::string> buildList_;
    std::string identifier_ = "com.example.fusetag";
    std::string firstScene_;
    std::optional<SceneRequest> pending_;
    std::vector<SceneRequest> asyncLoads_;
    std::unordered_map<std::string, PrefabEntry> prefabs_;
    std::vector<std::shared_ptr<const SceneDocument>> provided_;
};

} // namespace engine
