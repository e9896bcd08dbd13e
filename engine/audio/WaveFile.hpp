// WaveFile: synthesised samples as a 16-bit PCM WAV file in memory, the form the audio
// device's loader converts to its own format.
#pragma once

#include "engine/audio/Synthesizer.hpp"

#include <cstdint>
#include <vector>

namespace engine {

[[nodiscard]] std::vector<std::uint8_t> encodeWav(const SampleBuffer& buffer);

} // namespace engine
