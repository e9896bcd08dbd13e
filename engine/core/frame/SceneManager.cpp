/*
 * Forwards scene calls to the SceneLoader of whichever engine EngineInternal::current() returns,
 * and keeps no state of its own. A load only fills a SceneRequest and queues it, so activeScene()
 * still gives the old scene right after the call. Only provideScene adds a check before it
 * forwards.
 */
#include "engine/core/frame/SceneManager.hpp"

#include "engine/core/frame/EngineInternal.hpp"
#include "engine/core/frame/SceneLoader.hpp"

#include <algorithm>

namespace engine {

void SceneManager::loadScene(int buildIndex) {
    SceneRequest r;
    r.buildIndex = buildIndex;
    EngineInternal::current().scenes.request(std::move(r));
}

void SceneManager::loadScene(std::string_view name) {
    SceneRequest r;
    // Copied because the request outlives this call, while the viewed text may not.
    r.name = std::string(name);
    EngineInternal::current().scenes.request(std::move(r));
}

std::shared_ptr<AsyncOperation> SceneManager::loadSceneAsync(int buildIndex) {
    SceneRequest r;
    r.buildIndex = buildIndex;
    r.async = std::make_shared<AsyncOperation>();
    // Taken before the move below empties r; caller and queued request then share one operation,
    // through which progress is seen.
    auto op = r.async;
    EngineInternal::current().scenes.request(std::move(r));
    return op;
}

std::shared_ptr<AsyncOperation> SceneManager::loadSceneAsync(std::string_view name) {
    SceneRequest r;
    r.name = std::string(name);
    r.async = std::make_shared<AsyncOperation>();
    auto op = r.async;
    EngineInternal::current().scenes.request(std::move(r));
    return op;
}

Scene& SceneManager::activeScene() {
    return EngineInternal::current().scenes.active();
}

int SceneManager::sceneCountInBuildSettings() {
    return int(EngineInternal::current().scenes.buildList().size());
}

const std::vector<std::string>& SceneManager::buildList() {
    return EngineInternal::current().scenes.buildList();
}

std::string SceneManager::provideScene(std::shared_ptr<const SceneDocument> document) {
    // Null provides nothing, yet returns the same empty string as success.
    if (!document)
        return {};
    const auto& built = buildList();
    // Exact, case-sensitive match: with {"menu", "arena"}, a document named "arena" is refused
    // with build index 1.
    if (auto it = std::find(built.begin(), built.end(), document->name); it != built.end())
        return "it is named like the built scene '" + *it + "' (build index " +
               std::to_string(it - built.begin()) + "), whose place it would take";
    EngineInternal::current().scenes.provide(std::move(document));
    return {};
}

void SceneManager::withdrawScene(const SceneDocument& document) {
    EngineInternal::current().scenes.withdraw(document);
}

void SceneManager::dontDestroyOnLoad(GameObject& object) {
    EngineInternal::current().scenes.keep(object);
}

} // namespace engine
