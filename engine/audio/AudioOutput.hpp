// AudioOutput: the device that makes clips heard. The window's runs use the SDL2_mixer
// output; headless runs and tests have none and only record what plays.
#pragma once

#include "engine/audio/AudioClip.hpp"

#include <cstdint>
#include <memory>

namespace engine {

// Names one sounding clip on an output; 0 names none.
using VoiceId = std::uint64_t;

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // Starts `clip` at `volume` (0..1), repeating while `loop`; 0 when it cannot.
    virtual VoiceId start(const std::shared_ptr<const ClipData>& clip, bool loop, float volume) = 0;
    // Silences a voice at once.
    virtual void stop(VoiceId voice) = 0;
    virtual void setVolume(VoiceId voice, float volume) = 0;
    // The engine's clock says the voice has come to its end: forget it.
    virtual void release(VoiceId voice) = 0;
    // Holds every voice where it is (and those started meanwhile) until unpaused.
    virtual void setPaused(bool paused) {}
};

// Opens the audio device through SDL2_mixer; nullptr (and a warning) when there is none.
[[nodiscard]] std::unique_ptr<AudioOutput> openMixerOutput();

} // namespace engine
