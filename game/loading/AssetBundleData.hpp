// AssetBundleData: one bundle of the splash scene's download list.
#pragma once

#include "engine/content/AssetBundle.hpp"
#include "engine/content/BundleDownload.hpp"

#include <memory>
#include <string>
#include <vector>

namespace engine {
template <class R> class RecordBuilder;
}

namespace game::loading {

struct AssetBundleData {
    // A label for the entry; the code does not read it.
    std::string bundleName;
    // The bundle's address: http://, https:// or file://, or a path relative to the assets
    // folder (bundles/characters.json), which is fetched as a file:// address.
    std::string url;
    // Objects created from the bundle, in order (not in scene mode).
    std::vector<std::string> objectNames;
    // Set when the download has finished with a bundle.
    std::shared_ptr<engine::AssetBundle> assetbundle;
    // The current or last download of this entry.
    std::shared_ptr<engine::BundleDownload> download;

    static void reflect(engine::RecordBuilder<AssetBundleData>& b);
};

} // namespace game::loading
