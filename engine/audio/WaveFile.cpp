/*
 * Builds a mono 16-bit WAV file in memory: a 44-byte header, then the samples in order. The
 * helpers append numbers low byte first by shifting, so the result does not depend on the
 * machine's byte order.
 */
#include "engine/audio/WaveFile.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(v >> (8 * i)));
}
void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}
void putTag(std::vector<std::uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(tag[i]));
}
} // namespace

std::vector<std::uint8_t> encodeWav(const SampleBuffer& buffer) {
    const auto dataBytes = std::uint32_t(buffer.samples.size() * 2);
    std::vector<std::uint8_t> out;
    out.reserve(44 + dataBytes);
    putTag(out, "RIFF");
    // The RIFF size leaves out its own tag and size field, 8 of the 44 header bytes: 22050 samples
    // give 44100 data bytes and 44136 here.
    put32(out, 36 + dataBytes);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 16); // size of the format block
    put16(out, 1);  // PCM
    put16(out, 1);  // mono
    put32(out, std::uint32_t(buffer.sampleRate));
    put32(out, std::uint32_t(buffer.sampleRate) * 2); // bytes per second
    put16(out, 2);                                    // bytes per frame
    put16(out, 16);                                   // bits per sample
    putTag(out, "data");
    put32(out, dataBytes);
    for (float s : buffer.samples) {
        // Clamping before scaling keeps the value within 16 bits; -1 becomes -32767, not -32768.
        auto v = std::int16_t(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
        put16(out, std::uint16_t(v));
    }
    return out;
}

} // namespace engine
