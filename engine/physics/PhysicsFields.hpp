// Scene-file codecs for physics values. Include it where a component with a
// RigidbodyConstraints field registers its fields.
#pragma once

#include "engine/core/object/FieldCodec.hpp"
#include "engine/physics/Rigidbody.hpp"

#include <array>
#include <string_view>
#include <utility>

namespace engine {

template <> struct EnumNames<RigidbodyConstraints> {
    static constexpr std::array<std::pair<std::string_view, RigidbodyConstraints>, 10> values{{
        {"None", RigidbodyConstraints::None},
        {"FreezePositionX", RigidbodyConstraints::FreezePositionX},
        {"FreezePositionY", RigidbodyConstraints::FreezePositionY},
        {"FreezePositionZ", RigidbodyConstraints::FreezePositionZ},
        {"FreezeRotationX", RigidbodyConstraints::FreezeRotationX},
        {"FreezeRotationY", RigidbodyConstraints::FreezeRotationY},
        {"FreezeRotationZ", RigidbodyConstraints::FreezeRotationZ},
        {"FreezePosition", RigidbodyConstraints::FreezePosition},
        {"FreezeRotation", RigidbodyConstraints::FreezeRotation},
        {"FreezeAll", RigidbodyConstraints::FreezeAll},
    }};
};

// Flags: "FreezeRotation", ["FreezePositionY", "FreezeRotation"] or a number.
template <> struct FieldCodec<RigidbodyConstraints> : ValueCopy<RigidbodyConstraints> {
    static std::string read(RigidbodyConstraints& v, const Json& j, LoadContext& ctx);
    static Json write(const RigidbodyConstraints& v);
};

} // namespace engine
