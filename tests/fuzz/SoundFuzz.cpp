// Sound descriptions: the text read, checked and synthesised as assets/sounds/*.json is.
#include "engine/assets/AssetFiles.hpp"
#include "engine/audio/detail/SoundJson.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::JsonFile f =
        engine::parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!f.ok())
        return 0;
    std::string error;
    (void)engine::synthesizeClip("fuzz", f.value, error);
    return 0;
}
