/*
 * Gives out its own voice ids, so an id from before the device opened stays good afterwards.
 * Requests wait in held_ until open(); from then on voices_ translates each id to the device's.
 */
#include "engine/audio/DeferredOutput.hpp"

namespace engine {

DeferredOutput::DeferredOutput(Opener open) : open_(std::move(open)) {}

void DeferredOutput::open() {
    if (opened_)
        return;
    // Set before the opener runs, so an open that yields no device is not tried again.
    opened_ = true;
    if (open_)
        device_ = open_();
    auto held = std::move(held_);
    held_.clear();
    if (!device_)
        return;
    // Goes before the held voices start, so an earlier pause already applies to them.
    device_->setPaused(paused_);
    for (auto& [id, h] : held)
        if (VoiceId v = device_->start(h.clip, h.loop, h.volume))
            voices_[id] = v;
}

VoiceId DeferredOutput::start(const std::shared_ptr<const ClipData>& clip, bool loop,
                              float volume) {
    if (!opened_) {
        VoiceId id = ++next_;
        held_[id] = {clip, loop, volume};
        return id;
    }
    if (!device_)
        return 0;
    VoiceId v = device_->start(clip, loop, volume);
    if (!v)
        return 0;
    // Counting starts at 1, which leaves 0 to mean that nothing started.
    VoiceId id = ++next_;
    voices_[id] = v;
    return id;
}

void DeferredOutput::stop(VoiceId voice) {
    held_.erase(voice);
    if (auto it = voices_.find(voice); it != voices_.end()) {
        // voices_ has entries only when there is a device, so device_ needs no check.
        device_->stop(it->second);
        voices_.erase(it);
    }
}

void DeferredOutput::setVolume(VoiceId voice, float volume) {
    if (auto it = held_.find(voice); it != held_.end())
        it->second.volume = volume;
    else if (auto v = voices_.find(voice); v != voices_.end())
        device_->setVolume(v->second, volume);
}

void DeferredOutput::release(VoiceId voice) {
    held_.erase(voice);
    if (auto it = voices_.find(voice); it != voices_.end()) {
        device_->release(it->second);
        voices_.erase(it);
    }
}

void DeferredOutput::setPaused(bool paused) {
    paused_ = paused;
    if (device_)
        device_->setPaused(paused);
}

} // namespace engine
