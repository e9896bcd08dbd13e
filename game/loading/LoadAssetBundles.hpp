// LoadAssetBundles: the splash scene's downloader. Fetches its list of asset bundles one
// after the other through the download cache, shows the current download's progress and
// a count of bundles begun, creates the named objects of each bundle (or, in scene mode,
// keeps the bundle so its scenes load by name), and at the end hides the loading panel
// and may show a continue button. A failed download shows the error dialog.
#pragma once

#include "game/loading/AssetBundleData.hpp"

#include "engine/core/base/Ref.hpp"
#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"

#include <memory>
#include <string>
#include <vector>

namespace game::loading {

class LoadAssetBundles : public engine::Behaviour {
public:
    // "Asset bundle Version": entry i is cached under version × i.
    int version = 5;
    // "dialog box displayed is there is error in downloading asset bundle"
    engine::Ref<engine::GameObject> errorDownloadDb;
    // Splash Scene Data (Needed in splash).
    // "Download progress of asset bundle": a filled image.
    engine::Ref<engine::Image> downloadProgress;
    // The progress as a whole percentage ("57%").
    engine::Ref<engine::Text> downloadProgressText;
    // "Mark true if you want to show continue button after downloading asset bundle"
    bool showContinue = false;
    // "Continue button that will be displayed when downloading is completed"
    engine::Ref<engine::GameObject> continueButtonSplash;
    // Bundles begun out of the total ("2/3").
    engine::Ref<engine::Text> countText;
    // The bundles, fetched in list order.
    std::vector<AssetBundleData> assetBundleData;
    // "Loading panel that will be displayed before spawning of bundle and disabled when
    // spawning is completed."
    engine::Ref<engine::GameObject> loadingObjGameplay;
    // Scene mode: the bundles hold scenes, which stay loadable by name.
    bool canLoadScene = false;
    // The entry being fetched; the list's length once all are done.
    int indexOfDownloadableFiles = 0;
    // Development setting: clears the download cache at start inside the editor only.
    bool removeCache = false;

    // Creation: keeps the screen awake, then starts the download loop.
    void awake() override;
    // While the bar is shown and an entry is being fetched: bar and percentage follow it.
    void update() override;

    // The error dialog's button: reloads the active scene, which starts the list again
    // (bundles already cached come from the cache).
    void ResumeDownLoad();
    // Loads the named scene.
    void BtnContinue(std::string sceneName);
    // Loads the scene with that build index.
    void BtnContinue(int sceneNumber);
    // Writes the bundle's scene count, then each scene path, to the log.
    void LoadSceneMethod(std::shared_ptr<engine::AssetBundle> assetBundle);

    // A progress of 0..1 as the percentage shown: 0.579 reads "57%".
    [[nodiscard]] static std::string percentText(float progress);
    // The address fetched for `url`: a path without a scheme is a file of the assets
    // folder.
    [[nodiscard]] static std::string resolveUrl(const std::string& url);

private:
    engine::Coroutine downloadLoop();
    void showError();
    void finish();
};

} // namespace game::loading
