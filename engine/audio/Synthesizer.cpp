/*
 * Renders tones by adding them one after another into a single zeroed buffer. That buffer is sized
 * first, from the given length or else from the tone that ends last, and its size decides where a
 * tone is cut off or wrapped to the start. A tone passes from oscillator to low-pass to volume and
 * envelope. Gain and clamping come last, on the finished mix, so tones may sum past 1 before that.
 */
#include "engine/audio/Synthesizer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace engine {

namespace {

constexpr double twoPi = 2 * std::numbers::pi;

// Small deterministic generator for noise; std distributions differ between libraries.
struct NoiseSource {
    std::uint32_t state;
    float next() {
        state = state * 1664525u + 1013904223u;
        // The top 24 bits fit a float exactly, so the result runs from -1 to just under 1.
        return float(state >> 8) / float(1u << 23) - 1.0f; // -1..1
    }
};

float attackDecayLevel(const Envelope& e, float t) {
    if (t < e.attack)
        return e.attack > 0 ? t / e.attack : 1.0f;
    t -= e.attack;
    if (t < e.decay)
        return 1.0f - (1.0f - e.sustain) * (t / e.decay);
    return e.sustain;
}

double toneEnd(const Tone& t) {
    return double(t.start) + t.duration + t.voice.envelope.release;
}

void renderTone(const Tone& tone, std::uint32_t seed, std::vector<float>& out, int rate,
                bool wrap) {
    const Voice& v = tone.voice;
    const std::size_t size = out.size();
    // Also keeps the modulo below from dividing by zero.
    if (size == 0)
        return;
    const auto first = std::size_t(std::llround(double(tone.start) * rate));
    const auto count = std::size_t(std::llround(double(tone.duration + v.envelope.release) * rate));
    const double f0 = tone.frequency;
    const double f1 = tone.slideTo > 0 ? tone.slideTo : tone.frequency;
    // Share of the way the filter moves towards its input per sample: 1 passes the sound
    // unchanged, and 1000 Hz at a rate of 22050 gives about 0.25.
    const double lowpassK =
        v.lowpass > 0 ? 1.0 - std::exp(-twoPi * double(v.lowpass) / double(rate)) : 1.0;
    NoiseSource noise{seed * 2654435761u + 12345u};
    double phase = 0;
    float held = noise.next();
    float filtered = 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t at = first + i;
        if (at >= size) {
            if (!wrap)
                break;
            at %= size;
        }
        const float t = float(double(i) / rate);
        // Exponential slide over the held part of the note, then steady.
        const double u = tone.duration > 0 ? std::min(1.0, double(t) / tone.duration) : 1.0;
        // Equal times give equal ratios: from 440 to 880 Hz the halfway point is 622, not 660.
        double f = (f0 > 0 && f1 > 0) ? f0 * std::pow(f1 / f0, u) : f0;
        if (v.vibrato.rate > 0)
            f *= 1.0 + v.vibrato.depth * std::sin(twoPi * v.vibrato.rate * t);
        const double prev = phase;
        // Adding up the phase, rather than computing it from t, keeps the wave continuous while
        // slide and vibrato change f.
        phase += f / rate;
        phase -= std::floor(phase);

        float s = 0;
        switch (v.wave) {
        case Waveform::Sine:
            s = float(std::sin(twoPi * phase));
            break;
        case Waveform::Square:
            s = phase < v.duty ? 1.0f : -1.0f;
            break;
        case Waveform::Triangle:
            s = float(4.0 * std::abs(phase - 0.5) - 1.0);
            break;
        case Waveform::Saw:
            s = float(2.0 * phase - 1.0);
            break;
        case Waveform::Noise:
            // With a frequency, the noise is held for one cycle: a coarser, pitched hiss.
            if (f <= 0 || phase < prev)
                held = noise.next();
            s = held;
            break;
        }
        filtered += float(lowpassK) * (s - filtered);
        out[at] += filtered * v.volume * envelopeLevel(v.envelope, tone.duration, t);
    }
}

} // namespace

float envelopeLevel(const Envelope& e, float held, float t) {
    if (t < 0)
        return 0;
    if (t < held)
        return attackDecayLevel(e, t);
    // The release starts from the level reached when the note is let go, so a note shorter than
    // its attack does not jump to full level.
    const float fromLevel = attackDecayLevel(e, held);
    const float r = t - held;
    // Also keeps a release of 0 away from the division.
    if (r >= e.release)
        return 0;
    return fromLevel * (1.0f - r / e.release);
}

std::size_t sampleCount(const SoundDescription& sound) {
    double length = sound.length;
    if (length <= 0)
        for (const Tone& t : sound.tones)
            length = std::max(length, toneEnd(t));
    return std::size_t(std::llround(length * sound.sampleRate));
}

SampleBuffer synthesize(const SoundDescription& sound) {
    SampleBuffer buf;
    buf.sampleRate = sound.sampleRate;
    buf.samples.assign(sampleCount(sound), 0.0f);
    // Seeds follow the tones' order, so inserting a tone changes the noise of those after it.
    std::uint32_t seed = 1;
    for (const Tone& t : sound.tones)
        renderTone(t, seed++, buf.samples, sound.sampleRate, sound.loop);
    for (float& s : buf.samples)
        s = std::clamp(s * sound.gain, -1.0f, 1.0f);
    return buf;
}

} // namespace engine
