// AudioBus: the two mixer buses a player sets volumes for. Music is the scene's looping
// background tune; everything else (one-shots, jingles, cut scenes) is effects.
#pragma once

#include <array>
#include <string_view>
#include <utility>

namespace engine {

// Auto: a source's own clip is music when it loops, effects otherwise; one-shots are
// always effects.
enum class AudioBus { Auto, Music, Effects };

template <class E> struct EnumNames;
template <> struct EnumNames<AudioBus> {
    static constexpr std::array<std::pair<std::string_view, AudioBus>, 3> values{
        {{"Auto", AudioBus::Auto}, {"Music", AudioBus::Music}, {"Effects", AudioBus::Effects}}};
};

} // namespace engine
