// AudioSystem: the audio module's frame hook (step 7) and its clip cache. Keeps the
// sources that have something sounding, ends their clips on real time and owns the
// output device when there is one.
#pragma once

#include "engine/audio/AudioBus.hpp"
#include "engine/audio/AudioClip.hpp"
#include "engine/audio/AudioOutput.hpp"
#include "engine/audio/DeferredOutput.hpp"
#include "engine/core/base/Ref.hpp"
#include "engine/core/frame/Subsystem.hpp"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AudioSource;

class AudioSystem final : public Subsystem {
public:
    // `output` nullptr: nothing is heard, everything is still traced.
    explicit AudioSystem(std::unique_ptr<AudioOutput> output = nullptr);
    // The device opens at the start of the second frame, once the first one is shown;
    // sounds started before then begin when it is open.
    explicit AudioSystem(DeferredOutput::Opener openDevice);
    ~AudioSystem() override;

    [[nodiscard]] int order() const override { return 40; }
    void beginFrame() override;
    void advance(float dt, float unscaledDt) override;

    // The running engine's audio system, or nullptr when the module is not installed.
    [[nodiscard]] static AudioSystem* current();

    [[nodiscard]] AudioOutput* output() const { return output_.get(); }
    // The clock that playback runs on: real seconds since start, less the time spent
    // paused.
    [[nodiscard]] static double now();

    // Music and sounds hold where they are, and their clock with them, until resumed;
    // sounds started while paused wait too.
    void setPaused(bool paused);
    [[nodiscard]] bool paused() const { return paused_; }

    // The player's volume of a bus, 0..1 (1 until set); Auto reads as Effects. Sounding
    // voices follow a change within the frame.
    void setBusVolume(AudioBus bus, float volume);
    [[nodiscard]] float busVolume(AudioBus bus) const;

    // A source has started something: it is visited until it falls silent.
    void track(AudioSource& source);

    [[nodiscard]] const AudioClip* cachedClip(std::string_view name) const;
    void cacheClip(const AudioClip& clip);

private:
    std::unique_ptr<AudioOutput> output_;
    DeferredOutput* deferred_ = nullptr; // output_, while its device is still to open
    bool firstFrameBegun_ = false;
    bool paused_ = false;
    double pausedAt_ = 0;  // real time the pause began
    double pausedFor_ = 0; // real seconds spent paused before it
    float musicVolume_ = 1;
    float effectsVolume_ = 1;
    std::vector<Ref<AudioSource>> sounding_;
    std::map<std::string, AudioClip, std::less<>> clips_;
};

} // namespace engine
