#include "game/loading/Registration.hpp"

#include "game/data/SceneChange.hpp"
#include "game/loading/LoadAssetBundles.hpp"
#include "game/loading/Loading.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Reflection.hpp"

#include <string>

namespace game::loading {

namespace {

// The load starts on the next frame: the panel shows at once and the player waits no
// longer than the load takes.
constexpr float kSceneChangeDelay = 0;

// A change goes through the scene's panel (hidden until asked); a scene without one, a
// test scene say, loads directly.
bool changeThroughPanel(const data::SceneChange::Target& target) {
    Loading* panel = engine::findObjectOfType<Loading>(true);
    if (!panel)
        return false;
    if (const int* index = std::get_if<int>(&target))
        panel->LoadLevel(*index, kSceneChangeDelay);
    else
        panel->LoadLevel(std::string(std::get<std::string_view>(target)), kSceneChangeDelay);
    return true;
}

} // namespace

void registerComponents() {
    auto& registry = engine::Registry::instance();

    // LoadLevel takes a delay besides the scene, so code calls it, not buttons.
    registry.add<Loading>("loading.Loading")
        .field("loadingBar", &Loading::loadingBar)
        .field("LoadingCounter", &Loading::LoadingCounter);

    registry.add<LoadAssetBundles>("loading.LoadAssetBundles")
        .field("version", &LoadAssetBundles::version)
        .field("errorDownloadDb", &LoadAssetBundles::errorDownloadDb)
        .field("downloadProgress", &LoadAssetBundles::downloadProgress)
        .field("downloadProgressText", &LoadAssetBundles::downloadProgressText)
        .field("showContinue", &LoadAssetBundles::showContinue)
        .field("continueButtonSplash", &LoadAssetBundles::continueButtonSplash)
        .field("countText", &LoadAssetBundles::countText)
        .field("assetBundleData", &LoadAssetBundles::assetBundleData)
        .field("loadingObjGameplay", &LoadAssetBundles::loadingObjGameplay)
        .field("canLoadScene", &LoadAssetBundles::canLoadScene)
        .field("indexOfDownloadableFiles", &LoadAssetBundles::indexOfDownloadableFiles)
        .field("removeCache", &LoadAssetBundles::removeCache)
        .op("ResumeDownLoad", &LoadAssetBundles::ResumeDownLoad)
        .op("BtnContinue",
            static_cast<void (LoadAssetBundles::*)(std::string)>(&LoadAssetBundles::BtnContinue))
        .op("BtnContinue",
            static_cast<void (LoadAssetBundles::*)(int)>(&LoadAssetBundles::BtnContinue));

    data::SceneChange::setRoute(changeThroughPanel);
}

} // namespace game::loading
