/*
 * Reads a prefab field from "prefab:NAME" or null and writes the same two forms back.
 */
#include "engine/core/scene/PrefabFields.hpp"

#include "engine/assets/AssetFiles.hpp"

namespace engine {

std::string FieldCodec<Prefab>::read(Prefab& v, const Json& j, LoadContext& ctx) {
    // Emptied first, so null or a failed read does not leave the old prefab in place.
    v = Prefab();
    if (j.is_null())
        return {};
    if (!j.is_string() || j.get<std::string>().rfind("prefab:", 0) != 0)
        return ctx.fail(detail::typeError("a \"prefab:NAME\" reference", j));
    // Cuts the 7 characters of "prefab:", so "prefab:chaser" gives "chaser".
    std::string name = j.get<std::string>().substr(7);
    std::string err;
    auto asset = ctx.prefab(name, err);
    if (!asset)
        return ctx.fail("reference to missing or broken prefab " + jsonExcerpt(name) + ": " + err);
    v = Prefab(asset);
    return {};
}

Json FieldCodec<Prefab>::write(const Prefab& v) {
    return v ? Json("prefab:" + v.name()) : Json(nullptr);
}

} // namespace engine
