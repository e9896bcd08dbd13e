// Animation descriptions: the text read and checked as assets/anim/*.json is, then every
// motion of a good one posed at a few moments, as the animator would.
#include "engine/anim/detail/AnimationJson.hpp"
#include "engine/assets/AssetFiles.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::JsonFile f =
        engine::parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!f.ok())
        return 0;
    auto parsed = engine::parseAnimationDescription(f.value, "fuzz", "fuzz.json");
    if (!parsed.description)
        return 0;
    const engine::LocalPose rest;
    for (const auto& state : parsed.description->states())
        for (const auto& motion : state.motions)
            for (float t : {0.0f, 0.37f, state.duration, 1e4f}) {
                engine::LocalPose pose = rest;
                engine::AnimationDescription::apply(motion, t, rest, pose);
            }
    return 0;
}
