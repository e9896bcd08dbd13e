// Scene-file codecs for audio values. Include it where a component with an AudioClip
// field registers its fields; components that only play clips need AudioClip.hpp alone.
#pragma once

#include "engine/audio/AudioClip.hpp"
#include "engine/core/object/FieldCodec.hpp"

namespace engine {

// "sound:<name>", or null for none.
template <> struct FieldCodec<AudioClip> : ValueCopy<AudioClip> {
    static std::string read(AudioClip& v, const Json& j, LoadContext& ctx);
    static Json write(const AudioClip& v);
};

} // namespace engine
