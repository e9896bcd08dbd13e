// The build list: the text as assets/build.json, read as the game reads it at start.
#include "FuzzSupport.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    (void)fuzz::engine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::Engine& e = fuzz::engine();
    fuzz::writeFile(fuzz::assetsDir() / "build.json", fuzz::text(data, size));
    (void)e.loadBuildList();
    return 0;
}
