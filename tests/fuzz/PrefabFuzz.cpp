// Prefab files: the text as assets/prefabs/fuzz_input.json, loaded and checked as a scene's
// reference to it would be. Nested prefabs reach the real ones.
#include "FuzzSupport.hpp"

#include "engine/core/scene/Prefab.hpp"

#include <string>

namespace {
const std::filesystem::path& inputFile() {
    static const auto file = fuzz::assetsDir() / "prefabs" / "fuzz_input.json";
    return file;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::useRegistryDictionary(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::writeFile(inputFile(), fuzz::text(data, size));
    fuzz::freshWorld(); // the engine reads a prefab once
    std::string error;
    (void)engine::Prefab::load("fuzz_input", &error);
    return 0;
}
