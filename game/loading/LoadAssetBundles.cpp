/*
 * The work is one coroutine, started by awake, that walks the bundle list by index and suspends
 * while each download runs. Meanwhile update uses the same index to find the running download and
 * copy its progress to the screen. A failure ends the coroutine early with the error dialog, and
 * only a complete walk reaches finish. Starting over means reloading the scene, which runs awake
 * on a new component.
 */
#include "game/loading/LoadAssetBundles.hpp"

#include "engine/core/base/Log.hpp"
#include "engine/core/frame/SceneManager.hpp"
#include "engine/core/object/Scene.hpp"
#include "engine/core/scene/Prefab.hpp"
#include "engine/platform/Screen.hpp"
#include "engine/services/Application.hpp"
#include "engine/services/Assets.hpp"

#include <cctype>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <stdexcept>

namespace game::loading {

// An address that already has a scheme passes through untouched; anything else becomes an absolute
// path under the assets folder, escaped byte by byte.
std::string LoadAssetBundles::resolveUrl(const std::string& url) {
    if (url.find("://") != std::string::npos)
        return url;
    std::error_code ec;
    auto file = std::filesystem::absolute(engine::assetsDir() / url, ec);
    if (ec)
        return url; // refused by the download as an address without a scheme
    // Kept to what a file address may hold as it stands; the rest is escaped.
    std::string out = "file://";
    // Unsigned bytes matter here: a negative char would be invalid for isalnum and would index
    // outside the digit table below.
    for (unsigned char c : file.generic_string()) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out += char(c);
        } else {
            static const char digits[] = "0123456789ABCDEF";
            out += '%';
            // The high half of the byte comes first: a space, 0x20, becomes "%20".
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

std::string LoadAssetBundles::percentText(float progress) {
    // Cut toward zero, not rounded.
    return std::to_string(int(progress * 100)) + "%";
}

void LoadAssetBundles::awake() {
    engine::Screen::setSleepTimeout(engine::Screen::NeverSleep);
    // This has to come before the loop starts, or the first download could still be served from
    // the old cache.
    if (engine::Application::isEditor() && removeCache)
        engine::BundleDownload::clearCache();
    startCoroutine(downloadLoop());
}

engine::Coroutine LoadAssetBundles::downloadLoop() {
    indexOfDownloadableFiles = 0;
    while (std::size_t(indexOfDownloadableFiles) < assetBundleData.size()) {
        const int n = int(assetBundleData.size());
        if (countText)
            countText->setText(std::to_string(indexOfDownloadableFiles + 1) + "/" +
                               std::to_string(n));
        engine::Log::info("Dowloading Started");
        engine::Log::info(std::to_string(indexOfDownloadableFiles) + " Check ValueOfLoop");
        // Wraps like the unsigned version it becomes rather than overflowing.
        const auto cacheVersion = std::uint32_t(version) * std::uint32_t(indexOfDownloadableFiles);
        auto download = engine::BundleDownload::start(
            resolveUrl(assetBundleData[std::size_t(indexOfDownloadableFiles)].url), cacheVersion);
        // Stored before the wait, because update reads the progress from the entry while this
        // coroutine is suspended.
        assetBundleData[std::size_t(indexOfDownloadableFiles)].download = download;
        co_await download;

        // Looked up afresh after the wait, since a reference held across it would dangle if the
        // public list were resized meanwhile.
        AssetBundleData& entry = assetBundleData[std::size_t(indexOfDownloadableFiles)];
        // On failure the index stays on this entry and finish is not called, so the loading panel
        // is not hidden and no continue button appears.
        if (!download->error().empty()) {
            showError();
            co_return;
        }
        entry.assetbundle = download->bundle();
        if (!entry.assetbundle) {
            showError();
            co_return;
        }
        // In scene mode the bundle is neither unloaded nor released here, and the entry keeps
        // holding it.
        if (canLoadScene) {
            LoadSceneMethod(entry.assetbundle);
        } else {
            for (const std::string& name : entry.objectNames) {
                engine::Log::info("PrefebName" + name);
                engine::Prefab prefab = entry.assetbundle->loadAsset(name);
                if (!prefab)
                    continue; // the bundle logged what is wrong with the name
                if (engine::GameObject* made = engine::instantiate(prefab)) {
                    made->setActive(true);
                    engine::Log::info("AssetBundleObj: " + made->name());
                }
            }
            engine::Log::info("BundleName: " + entry.assetbundle->name());
            // Unloading waits until every named object has been created and the bundle's name has
            // been logged, as both need the loaded bundle.
            entry.assetbundle->unload();
            download->release();
            engine::Log::info(" Spawned");
        }
        // Moves on only once the entry is fully handled; after the last one the index equals the
        // list's length, which makes update return early.
        ++indexOfDownloadableFiles;
    }
    finish();
}

void LoadAssetBundles::showError() {
    if (errorDownloadDb)
        errorDownloadDb->setActive(true);
}

// An empty list also ends here at once, as the loop then has nothing to fetch.
void LoadAssetBundles::finish() {
    if (showContinue && continueButtonSplash)
        continueButtonSplash->setActive(true);
    if (loadingObjGameplay)
        loadingObjGameplay->setActive(false);
}

void LoadAssetBundles::update() {
    if (!downloadProgress || !downloadProgress->gameObject().activeInHierarchy() ||
        indexOfDownloadableFiles < 0 ||
        std::size_t(indexOfDownloadableFiles) >= assetBundleData.size())
        return;
    try {
        const auto& download = assetBundleData[std::size_t(indexOfDownloadableFiles)].download;
        if (!download)
            throw std::runtime_error("no download");
        const float progress = download->progress();
        downloadProgress->setFillAmount(progress);
        downloadProgressText->setText(percentText(progress));
    } catch (const std::exception&) {
        engine::Log::info("Catch");
    }
}

void LoadAssetBundles::ResumeDownLoad() {
    // The reload discards this component with its index and downloads, so the walk begins again at
    // the first entry.
    engine::SceneManager::loadScene(engine::SceneManager::activeScene().name());
}

void LoadAssetBundles::BtnContinue(std::string sceneName) {
    engine::SceneManager::loadScene(sceneName);
}

void LoadAssetBundles::BtnContinue(int sceneNumber) {
    engine::SceneManager::loadScene(sceneNumber);
}

// Despite its name it loads no scene; that is left to BtnContinue.
void LoadAssetBundles::LoadSceneMethod(std::shared_ptr<engine::AssetBundle> assetBundle) {
    if (!assetBundle)
        return;
    const auto& paths = assetBundle->allScenePaths();
    engine::Log::info(std::to_string(paths.size()));
    for (const std::string& path : paths)
        engine::Log::info(path);
}

} // namespace game::loading
