/*
 * Registers the fields and operations of AudioSource for reflection, then gives the engine an
 * audio system.
 */
#include "engine/audio/AudioModule.hpp"

#include "engine/audio/AudioFields.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/audio/AudioSystem.hpp"
#include "engine/core/frame/Engine.hpp"
#include "engine/core/object/Reflection.hpp"

namespace engine {

void installAudioModule(Engine& engine, const AudioOptions& options) {
    Registry::instance()
        .add<AudioSource>("AudioSource")
        .field("clip", &AudioSource::clip)
        .field("loop", &AudioSource::loop)
        .field("volume", &AudioSource::volume)
        .field("playOnAwake", &AudioSource::playOnAwake)
        .field("bus", &AudioSource::bus)
        .op("play", &AudioSource::play)
        .op("stop", &AudioSource::stop);
    // A system added earlier stays, with its output and cached clips.
    if (engine.subsystem<AudioSystem>())
        return;
    // The opener is only handed over here; the system runs it in a later beginFrame. Without a
    // device, playback is just timed.
    if (options.device)
        engine.addSubsystem(std::make_unique<AudioSystem>(DeferredOutput::Opener(openMixerOutput)));
    else
        engine.addSubsystem(std::make_unique<AudioSystem>());
}

} // namespace engine
