/*
 * Owns the output, the bus volumes, the clip cache and the clock that sources time their playback
 * by. That clock leaves out paused spans, and advance uses it to visit the sources registered
 * through track, dropping those that are gone or silent.
 */
#include "engine/audio/AudioSystem.hpp"

#include "engine/audio/AudioSource.hpp"
#include "engine/core/frame/Engine.hpp"
#include "engine/services/Time.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

AudioSystem::AudioSystem(std::unique_ptr<AudioOutput> output) : output_(std::move(output)) {}

AudioSystem::AudioSystem(DeferredOutput::Opener openDevice) {
    auto deferred = std::make_unique<DeferredOutput>(std::move(openDevice));
    deferred_ = deferred.get();
    output_ = std::move(deferred);
}

AudioSystem::~AudioSystem() = default;

void AudioSystem::beginFrame() {
    if (!deferred_)
        return;
    // The device opens on the second call, and once; deferred_ only borrows the object output_
    // owns, so clearing it frees nothing.
    if (firstFrameBegun_) {
        deferred_->open();
        deferred_ = nullptr;
    }
    firstFrameBegun_ = true;
}

AudioSystem* AudioSystem::current() {
    Engine* e = Engine::tryCurrent();
    return e ? e->subsystem<AudioSystem>() : nullptr;
}

double AudioSystem::now() {
    const double real = Time::realtimeSinceStartup();
    const AudioSystem* s = current();
    if (!s)
        return real;
    // Paused at 10 and resumed at 15, the clock reads 10 throughout the pause and 11 at real time
    // 16.
    return (s->paused_ ? s->pausedAt_ : real) - s->pausedFor_;
}

void AudioSystem::setPaused(bool paused) {
    // A repeated call must not get further: it would move pausedAt_ or add the same pause twice.
    if (paused == paused_)
        return;
    const double real = Time::realtimeSinceStartup();
    if (paused)
        pausedAt_ = real;
    else
        pausedFor_ += real - pausedAt_;
    paused_ = paused;
    if (output_)
        output_->setPaused(paused);
}

void AudioSystem::setBusVolume(AudioBus bus, float volume) {
    // clamp would let NaN through, so a value that is not finite becomes 1. Auto counts as
    // effects.
    const float v = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
    (bus == AudioBus::Music ? musicVolume_ : effectsVolume_) = v;
}

float AudioSystem::busVolume(AudioBus bus) const {
    return bus == AudioBus::Music ? musicVolume_ : effectsVolume_;
}

void AudioSystem::track(AudioSource& source) {
    Ref<AudioSource> ref(source);
    // A second entry would have the source advanced twice a frame.
    if (std::find(sounding_.begin(), sounding_.end(), ref) == sounding_.end())
        sounding_.push_back(ref);
}

void AudioSystem::advance(float, float) {
    // Stands still during a pause, so no playback ends then.
    const double t = now();
    // A source may be gone (destroyed with its scene) or have fallen silent.
    std::erase_if(sounding_, [&](const Ref<AudioSource>& ref) {
        AudioSource* s = ref.get();
        return !s || !s->advanceVoices(t, *this);
    });
}

const AudioClip* AudioSystem::cachedClip(std::string_view name) const {
    auto it = clips_.find(name);
    return it == clips_.end() ? nullptr : &it->second;
}

void AudioSystem::cacheClip(const AudioClip& clip) {
    if (!clip.name().empty())
        clips_[clip.name()] = clip;
}

} // namespace engine
