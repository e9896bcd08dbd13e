/*
 * Keeps each playback as a record timed by the audio system's clock; an output voice merely
 * follows, so a source keeps the same timing with no device. play and playOneShot fill a record,
 * startPlayback checks and starts it and registers the source, and the system then calls
 * advanceVoices until nothing sounds. Disabling or destroying the source silences everything.
 */
#include "engine/audio/AudioSource.hpp"

#include "engine/audio/AudioSystem.hpp"
#include "engine/core/base/Log.hpp"
#include "engine/core/base/Trace.hpp"
#include "engine/core/object/GameObject.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// Absorbs rounding: a 0.2 second clip started at 0.1 gives 0.3 - 0.1, slightly under 0.2 in
// doubles, and would otherwise last another frame.
constexpr double endEpsilon = 1e-6;

void traceSound(const AudioSource& source, const std::string& clip, const char* mode) {
    Trace::event("sound", {{"obj", source.gameObject().path()}, {"clip", clip}, {"mode", mode}});
}
} // namespace

bool AudioSource::startPlayback(Playback& p, const char* mode) {
    if (!isActiveAndEnabled()) {
        Log::warning("Cannot play a disabled audio source (" + describe() + ").", this);
        return false;
    }
    if (p.clip.name().empty()) {
        Log::warning(describe() + " has no clip to play.", this);
        return false;
    }
    if (!p.clip) {
        Log::warning(describe() + ": sound '" + p.clip.name() + "' is missing; nothing plays.",
                     this);
        return false;
    }
    AudioSystem* system = AudioSystem::current();
    p.startedAt = AudioSystem::now();
    p.sentVolume = volumeOf(p, system);
    // voice stays 0 without an output; the playback still counts as started and ends by the clock.
    if (AudioOutput* out = system ? system->output() : nullptr)
        p.voice = out->start(p.clip.shared(), p.loop, p.sentVolume);
    if (system)
        system->track(*this);
    traceSound(*this, p.clip.name(), mode);
    return true;
}

float AudioSource::volumeOf(const Playback& p, const AudioSystem* system) const {
    // A volume of 0.5, a scale of 0.5 and a bus at 0.8 give 0.2.
    const float bus = system ? system->busVolume(p.bus) : 1.0f;
    return std::clamp(volume, 0.0f, 1.0f) * p.volumeScale * bus;
}

AudioBus AudioSource::clipBus() const {
    if (bus != AudioBus::Auto)
        return bus;
    return loop ? AudioBus::Music : AudioBus::Effects;
}

float AudioSource::heardVolume() const {
    return isPlaying() ? volumeOf(*main_, AudioSystem::current()) : 0.0f;
}

void AudioSource::silence(Playback& p, AudioOutput* output) {
    if (output && p.voice)
        output->stop(p.voice);
    p.voice = 0;
}

void AudioSource::silenceAll() {
    AudioSystem* system = AudioSystem::current();
    AudioOutput* out = system ? system->output() : nullptr;
    // Records do not stop their voices when dropped, so each voice is silenced before its record
    // goes.
    if (main_)
        silence(*main_, out);
    for (auto& p : oneShots_)
        silence(p, out);
    main_.reset();
    oneShots_.clear();
}

void AudioSource::play() {
    AudioSystem* system = AudioSystem::current();
    // The old clip goes silent even if the new one cannot start; one-shots play on. Clip, loop and
    // bus are copied below, so later changes to those fields wait for the next play.
    if (main_)
        silence(*main_, system ? system->output() : nullptr);
    main_.reset();
    Playback p;
    p.clip = clip;
    p.loop = loop;
    p.bus = clipBus();
    if (startPlayback(p, "play"))
        main_ = std::move(p);
}

void AudioSource::stop() {
    // Taken before silenceAll clears main_.
    std::string name = main_ ? main_->clip.name() : clip.name();
    silenceAll();
    traceSound(*this, name, "stop");
}

void AudioSource::playOneShot(const AudioClip& oneShot, float volumeScale) {
    Playback p;
    p.clip = oneShot;
    p.volumeScale = std::max(0.0f, volumeScale);
    // Auto means effects here even on a looping source, whose own clip is music.
    p.bus = bus == AudioBus::Music ? AudioBus::Music : AudioBus::Effects;
    if (startPlayback(p, "oneshot"))
        oneShots_.push_back(std::move(p));
}

bool AudioSource::ended(const Playback& p, double now) const {
    return !p.loop && now - p.startedAt >= p.clip.length() - endEpsilon;
}

bool AudioSource::isPlaying() const {
    return main_ && !ended(*main_, AudioSystem::now());
}

double AudioSource::time() const {
    if (!isPlaying())
        return 0;
    double t = AudioSystem::now() - main_->startedAt;
    double len = main_->clip.length();
    // Five seconds into a two-second loop gives 1; a zero length would make fmod return NaN.
    return main_->loop && len > 0 ? std::fmod(t, len) : t;
}

void AudioSource::onEnable() {
    if (playOnAwake)
        play();
}

void AudioSource::onDisable() {
    silenceAll();
}

void AudioSource::onDestroy() {
    silenceAll();
}

bool AudioSource::advanceVoices(double now, const AudioSystem& system) {
    AudioOutput* output = system.output();
    // Returns true for a playback to drop. Only a volume that differs from sentVolume is passed to
    // the output.
    auto visit = [&](Playback& p) {
        if (ended(p, now)) {
            if (output && p.voice)
                output->release(p.voice);
            return true;
        }
        float v = volumeOf(p, &system);
        if (output && p.voice && v != p.sentVolume)
            output->setVolume(p.voice, v);
        p.sentVolume = v;
        return false;
    };
    if (main_ && visit(*main_))
        main_.reset();
    std::erase_if(oneShots_, visit);
    return main_ || !oneShots_.empty();
}

} // namespace engine
