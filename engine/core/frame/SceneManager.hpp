// SceneManager: the build list, scene loads (at the end of the frame) and kept objects.
#pragma once

#include "engine/core/object/Coroutine.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Scene;
class GameObject;
struct SceneDocument;

// A background scene load. Its handle outlives the scene that asked for it.
class AsyncOperation final : public Pollable {
public:
    // 0..1; 1 once the scene is active.
    [[nodiscard]] float progress() const { return progress_; }
    // True once the scene is active, or once the load failed (then error() says why and
    // the scene that was there stays): a waiting routine or panel never waits forever.
    [[nodiscard]] bool isDone() const override { return done_; }
    [[nodiscard]] const std::string& error() const { return error_; }

private:
    friend class SceneLoader;
    float progress_ = 0;
    bool done_ = false;
    std::string error_;
};

class SceneManager {
public:
    // Replaces the loaded scene at the end of this frame; the last request of a frame
    // wins. An unknown index or name is logged as an error and nothing loads.
    static void loadScene(int buildIndex);
    static void loadScene(std::string_view name);
    // Loads over three frames: the file is read at the end of this one (progress 0.9), the
    // next is drawn with that progress, and the scene activates at the end of the third.
    static std::shared_ptr<AsyncOperation> loadSceneAsync(int buildIndex);
    static std::shared_ptr<AsyncOperation> loadSceneAsync(std::string_view name);

    [[nodiscard]] static Scene& activeScene();
    [[nodiscard]] static int sceneCountInBuildSettings();
    // Scene names by build index.
    [[nodiscard]] static const std::vector<std::string>& buildList();

    // Makes a scene document loadable by its name (an asset bundle's scene) until it is
    // withdrawn; it goes before a file of the same name, the one provided last first.
    // A document named like a scene of the build list is refused (it would replace that
    // scene, by name and by index): the reason comes back and nothing is provided.
    [[nodiscard]] static std::string provideScene(std::shared_ptr<const SceneDocument> document);
    // Withdraws this document (not others of the same name). Scenes already loaded stay.
    static void withdrawScene(const SceneDocument& document);

    // Keeps a root object and its children across scene loads.
    static void dontDestroyOnLoad(GameObject& object);
};

} // namespace engine
