// AudioSource: plays clips from an object — its own clip (once or looping) and any
// number of one-shot clips over it. Playback runs on real time, so it goes on while the
// time scale is 0. Every play, one-shot and stop is traced as "sound".
#pragma once

#include "engine/audio/AudioBus.hpp"
#include "engine/audio/AudioClip.hpp"
#include "engine/audio/AudioOutput.hpp"
#include "engine/core/object/Behaviour.hpp"

#include <optional>
#include <vector>

namespace engine {

class AudioSystem;

class AudioSource final : public Behaviour {
public:
    AudioClip clip;                // what play() plays
    bool loop = false;             // play() repeats the clip until stopped
    float volume = 1;              // 0..1, for everything the source plays
    bool playOnAwake = false;      // play() whenever the source becomes active and enabled
    AudioBus bus = AudioBus::Auto; // whose volume scales it; Auto: a looping clip is music

    // Plays `clip` from its start; a source that is playing starts again.
    void play();
    // Stops the source's clip and its one-shots.
    void stop();
    // Plays `oneShot` once over whatever the source plays; `volumeScale` times `volume`.
    void playOneShot(const AudioClip& oneShot, float volumeScale = 1);
    // Whether the source's own clip is sounding (one-shots do not count). A clip that
    // does not loop stops by itself when its length of real time has passed.
    [[nodiscard]] bool isPlaying() const;
    // Seconds into the source's clip; 0 when it is not playing.
    [[nodiscard]] double time() const;
    // The bus the source's own clip plays on (Auto resolved by `loop`).
    [[nodiscard]] AudioBus clipBus() const;
    // What the source's own clip is heard at now: its volume times its bus's; 0 when silent.
    [[nodiscard]] float heardVolume() const;
    // One-shots sounding now.
    [[nodiscard]] std::size_t oneShotCount() const { return oneShots_.size(); }

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    // Called by `system` each frame: drops what has ended, passes on volume changes.
    // Returns whether anything still sounds.
    bool advanceVoices(double now, const AudioSystem& system);

private:
    struct Playback {
        AudioClip clip;
        double startedAt = 0; // real seconds since start
        bool loop = false;
        float volumeScale = 1;
        AudioBus bus = AudioBus::Effects;
        VoiceId voice = 0;
        float sentVolume = 1;
    };
    bool startPlayback(Playback& p, const char* mode);
    // What `p` is heard at: the source's volume, the one-shot's scale and its bus's volume
    // on `system` (1 without one).
    [[nodiscard]] float volumeOf(const Playback& p, const AudioSystem* system) const;
    void silence(Playback& p, AudioOutput* output);
    void silenceAll();
    [[nodiscard]] bool ended(const Playback& p, double now) const;

    std::optional<Playback> main_;
    std::vector<Playback> oneShots_;
};

} // namespace engine
