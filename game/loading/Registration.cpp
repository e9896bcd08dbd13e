#include "game/loading/Registration.hpp"

#include "game/loading/LoadAssetBundles.hpp"

#include "engine/core/Reflection.hpp"

namespace game::loading {

void registerComponents() {
    auto& registry = engine::Registry::instance();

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
}

} // namespace game::loading
