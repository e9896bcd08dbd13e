// Scene files: the text read as a scene of the game's own, which becomes the active scene
// and wakes its objects. Prefab, sound and animation references reach the real assets.
#include "FuzzSupport.hpp"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::useRegistryDictionary(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::freshWorld();
    (void)fuzz::engine().loadSceneText(fuzz::text(data, size), "fuzz", "fuzz.json");
    return 0;
}
