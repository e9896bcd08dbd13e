// Synthesizer: renders a checked sound description into mono samples. Deterministic: the
// same description always gives the same samples (noise comes from a fixed seed).
#pragma once

#include "engine/audio/SoundDescription.hpp"

#include <cstddef>
#include <vector>

namespace engine {

struct SampleBuffer {
    int sampleRate = 22050;     // samples per second
    std::vector<float> samples; // mono, -1..1

    // Seconds of sound.
    [[nodiscard]] double length() const {
        return sampleRate > 0 ? double(samples.size()) / sampleRate : 0;
    }
};

[[nodiscard]] SampleBuffer synthesize(const SoundDescription& sound);
// How many samples synthesize() makes, without making them.
[[nodiscard]] std::size_t sampleCount(const SoundDescription& sound);

// The envelope's level `t` seconds after a note began that is held for `held` seconds.
[[nodiscard]] float envelopeLevel(const Envelope& envelope, float held, float t);

} // namespace engine
