#include "game/loading/AssetBundleData.hpp"

#include "engine/core/object/Reflection.hpp"

namespace game::loading {

void AssetBundleData::reflect(engine::RecordBuilder<AssetBundleData>& b) {
    // The bundle and the download are set while the scene runs, never from the file.
    b.field("bundleName", &AssetBundleData::bundleName)
        .field("url", &AssetBundleData::url)
        .field("objectNames", &AssetBundleData::objectNames);
}

} // namespace game::loading
