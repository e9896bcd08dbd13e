// Asset bundles: the text as a downloaded bundle, parsed, then each of its prefabs checked
// and made once, and its scenes offered to the engine and withdrawn, as the splash does.
// The bundle's index of the text must hold what a JSON tree of it holds.
#include "FuzzSupport.hpp"

#include "engine/content/AssetBundle.hpp"
#include "engine/core/scene/Prefab.hpp"
#include "engine/core/scene/PrefabAsset.hpp"

#include <cstdlib>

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
    const nlohmann::json tree = nlohmann::json::parse(fuzz::text(data, size));
    std::vector<std::string> names;
    if (tree.contains("prefabs"))
        for (const auto& [name, value] : tree["prefabs"].items())
            names.push_back(name);
    if (bundle.assetNames() != names || bundle.name() != tree["name"].get<std::string>())
        std::abort();
    bundle.provideScenes();
    for (const std::string& name : bundle.assetNames())
        if (engine::Prefab prefab = bundle.loadAsset(name)) {
            if (prefab.asset()->root != tree["prefabs"][name])
                std::abort();
            (void)engine::instantiate(prefab);
        }
    bundle.unload();
    return 0;
}
