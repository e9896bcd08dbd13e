// DeferredOutput: an output whose device opens later, when the system asks, so that the
// window's first frame does not wait for the sound server and the device search. Voices
// started before then are held and start, in order, once the device is open; stopped ones
// are dropped. Without a device they are forgotten and nothing is heard.
#pragma once

#include "engine/audio/AudioOutput.hpp"

#include <functional>
#include <map>
#include <memory>

namespace engine {

class DeferredOutput final : public AudioOutput {
public:
    using Opener = std::function<std::unique_ptr<AudioOutput>()>;
    explicit DeferredOutput(Opener open);

    // Opens the device (once) and starts the voices held until now.
    void open();
    [[nodiscard]] bool opened() const { return opened_; }
    // The device once open; nullptr before, or when there is none.
    [[nodiscard]] AudioOutput* device() const { return device_.get(); }

    VoiceId start(const std::shared_ptr<const ClipData>& clip, bool loop, float volume) override;
    void stop(VoiceId voice) override;
    void setVolume(VoiceId voice, float volume) override;
    void release(VoiceId voice) override;
    // Remembered until the device opens, then passed on.
    void setPaused(bool paused) override;

private:
    struct Held {
        std::shared_ptr<const ClipData> clip;
        bool loop = false;
        float volume = 1;
    };
    Opener open_;
    bool opened_ = false;
    bool paused_ = false;
    std::unique_ptr<AudioOutput> device_;
    std::map<VoiceId, Held> held_;      // ordered: they start in the order asked
    std::map<VoiceId, VoiceId> voices_; // ours -> the device's
    VoiceId next_ = 0;
};

} // namespace engine
