// `--set PATH:TYPE.FIELD=JSON`: the text parsed and checked as the command line's is, then
// applied to a fresh object carrying that component, before it wakes.
#include "FuzzSupport.hpp"

#include "app/FieldOverrides.hpp"
#include "engine/core/object/Scene.hpp"
#include "engine/core/scene/SceneBuilder.hpp"

#include <string>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::useRegistryDictionary(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::Engine& e = fuzz::engine();
    app::FieldOverride o;
    if (!app::parseOverride(std::string(fuzz::text(data, size)), o).empty() ||
        !app::checkOverride(o).empty())
        return 0;
    fuzz::freshWorld();
    // Finding the object is the scene's own lookup; the values are what is fuzzed.
    o.path = "Target";
    engine::Scene scene("fuzz", -1);
    engine::SceneBuilder builder(scene, "fuzz.json");
    const nlohmann::json doc = {
        {"objects",
         {{{"name", "Target"}, {"components", {{{"type", o.type}}}}}, {{"name", "Other"}}}}};
    if (!builder.buildScene(doc).empty())
        return 0;
    app::FieldOverrides overrides(e, {o});
    overrides.sceneBuilt(scene);
    return 0;
}
