// Scene-file codecs for animation values. Include it where a component with an
// AnimationController field registers its fields.
#pragma once

#include "engine/anim/AnimationController.hpp"
#include "engine/core/object/FieldCodec.hpp"

namespace engine {

// "anim:<name>" (the prefix may be left out), or null for none.
template <> struct FieldCodec<AnimationController> : ValueCopy<AnimationController> {
    static std::string read(AnimationController& v, const Json& j, LoadContext& ctx);
    static Json write(const AnimationController& v);
};

} // namespace engine
