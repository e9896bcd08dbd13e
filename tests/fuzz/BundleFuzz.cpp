// Asset bundles: the text as a downloaded bundle, parsed, then each of its prefabs checked
// and made once, and its scenes offered to the engine and withdrawn, as the splash does.
#include "FuzzSupport.hpp"

#include "engine/content/AssetBundle.hpp"
#include "engine/core/Prefab.hpp"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::useRegistryDictionary(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::freshWorld();
    engine::BundleParse parsed = engine::parseAssetBundle(fuzz::text(data, size), "fuzz://bundle");
    if (!parsed.ok())
        return 0;
    engine::AssetBundle& bundle = *parsed.bundle;
    bundle.provideScenes();
    for (const std::string& name : bundle.assetNames())
        if (engine::Prefab prefab = bundle.loadAsset(name))
            (void)engine::instantiate(prefab);
    bundle.unload();
    return 0;
}
