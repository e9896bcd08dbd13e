// PrefabFields: how a Prefab field reads from and writes to scene files ("prefab:NAME").
// Included by the files that register prefab fields.
#pragma once

#include "engine/core/object/FieldCodec.hpp"
#include "engine/core/scene/Prefab.hpp"

namespace engine {

template <> struct FieldCodec<Prefab> : ValueCopy<Prefab> {
    static std::string read(Prefab& v, const Json& j, LoadContext& ctx);
    static Json write(const Prefab& v);
};

} // namespace engine
