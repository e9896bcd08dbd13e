// SceneManager: the build list, scene loads (at the end of the frame) and kept objects.
#pragma once

#include "engine/core/frame/AsyncOperation.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Scene;
class GameObject;
struct SceneDocument;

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
