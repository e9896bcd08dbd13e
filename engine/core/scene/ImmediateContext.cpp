/*
 * Loads a single field value into a component of a scene that already exists. References are
 * looked up and bound at once, not queued.
 */
#include "engine/core/object/LoadContext.hpp"

#include "engine/assets/AssetFiles.hpp"
#include "engine/core/object/Reflection.hpp"
#include "engine/core/object/Scene.hpp"
#include "engine/core/scene/Prefab.hpp"

namespace engine {

void ImmediateContext::deferReference(std::string path,
                                      std::function<std::string(GameObject&)> bind) {
    GameObject* o = scene_.findPath(path);
    std::string e = o ? bind(*o) : "no object " + jsonExcerpt(path);
    // Keeps the first failure; a later one in the same value cannot replace it.
    if (!e.empty() && error.empty())
        error = std::move(e);
}

std::shared_ptr<const PrefabAsset> ImmediateContext::prefab(std::string_view name,
                                                            std::string& err) {
    Prefab p = Prefab::load(name, &err);
    return p.shared();
}

std::string writeField(Component& target, const FieldInfo& field, const nlohmann::json& value,
                       Scene& scene) {
    ImmediateContext ctx(scene);
    std::string err = field.load(&target, value, ctx);
    // deferReference returns nothing, so a load can succeed while ctx.error holds a failed
    // reference.
    return err.empty() ? ctx.error : err;
}

} // namespace engine
