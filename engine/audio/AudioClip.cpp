/*
 * Builds clips from sound descriptions and converts them to and from scene fields. A load checks
 * the name, reads and parses the file and keeps the description; the samples are made when
 * buffer() is first called. A failure on the way ends in a clip that has its name but no data, and
 * the audio system, when there is one, caches that result like any other.
 */
#include "engine/audio/AudioClip.hpp"

#include "engine/assets/AssetFiles.hpp"
#include "engine/audio/AudioFields.hpp"
#include "engine/audio/AudioSystem.hpp"
#include "engine/audio/detail/SoundJson.hpp"
#include "engine/core/base/Log.hpp"
#include "engine/core/frame/Engine.hpp"
#include "engine/services/Assets.hpp"

namespace engine {

namespace {
constexpr std::string_view prefix = "sound:";

AudioClip loadUncached(std::string_view name) {
    std::string n(name);
    if (auto bad = assetNameError(name); !bad.empty()) {
        Log::error("Sound refused: " + bad + "; it plays nothing.");
        return AudioClip(n);
    }
    auto file = assetPath("sounds", name);
    JsonFile f = readJsonFile(file);
    if (!f.ok()) {
        Log::warning("Sound '" + n + "' is missing (" + file.string() + ": " + f.error +
                     "); it plays nothing.");
        return AudioClip(n);
    }
    std::string error;
    auto data = synthesizeClip(n, f.value, error);
    if (!data) {
        Log::error("Sound '" + n + "' is broken: " + file.string() + ": " + error +
                   "; it plays nothing.");
        return AudioClip(n);
    }
    return AudioClip(n, std::move(data));
}
} // namespace

// sampleCount_ is computed from the member sound_, after the argument was moved into it, so sound_
// has to stay declared before sampleCount_.
ClipData::ClipData(std::string clipName, SoundDescription sound)
    : name(std::move(clipName)), loops(sound.loop), sound_(std::move(sound)),
      sampleCount_(sampleCount(sound_)) {
    buffer_.sampleRate = sound_.sampleRate;
}

const SampleBuffer& ClipData::buffer() const {
    // If several threads ask at once, one synthesises and the others wait for it. Without samples,
    // buffer_ keeps just its sample rate.
    std::call_once(made_, [this] {
        if (sampleCount_ > 0)
            buffer_ = synthesize(sound_);
    });
    return buffer_;
}

double ClipData::length() const {
    // 22050 samples at a rate of 44100 give 0.5 seconds.
    return sound_.sampleRate > 0 ? double(sampleCount_) / sound_.sampleRate : 0;
}

std::shared_ptr<const ClipData> synthesizeClip(std::string name, const SoundDescription& sound,
                                               std::string& error) {
    if (sampleCount(sound) == 0) {
        error = "/: the sound has no length";
        return nullptr;
    }
    return std::make_shared<ClipData>(std::move(name), sound);
}

std::shared_ptr<const ClipData> synthesizeClip(std::string name, const nlohmann::json& description,
                                               std::string& error) {
    SoundParse parsed = parseSoundDescription(description);
    if (!parsed.ok()) {
        error = parsed.error;
        return nullptr;
    }
    return synthesizeClip(std::move(name), parsed.sound, error);
}

AudioClip AudioClip::load(std::string_view name) {
    if (name.empty())
        return {};
    Engine* engine = Engine::tryCurrent();
    AudioSystem* system = engine ? engine->subsystem<AudioSystem>() : nullptr;
    if (system) {
        // A cached failure is returned too, so a missing sound is logged once, and a file added
        // later is not noticed while the entry stays.
        if (const AudioClip* cached = system->cachedClip(name))
            return *cached;
        AudioClip clip = loadUncached(name);
        system->cacheClip(clip);
        return clip;
    }
    return loadUncached(name);
}

std::string FieldCodec<AudioClip>::read(AudioClip& v, const Json& j, LoadContext& ctx) {
    // Cleared first, so a refused value leaves no clip from before.
    v = {};
    if (j.is_null())
        return {};
    if (!j.is_string() || j.get<std::string>().rfind(prefix, 0) != 0)
        return ctx.fail("expected a sound reference \"sound:<name>\", got " + jsonExcerpt(j));
    std::string name = j.get<std::string>().substr(prefix.size());
    if (name.empty())
        return ctx.fail("a sound reference needs a name after \"sound:\"");
    // A missing sound is no error here: the clip keeps its name, and write gives the same
    // reference back.
    v = AudioClip::load(name);
    return {};
}

Json FieldCodec<AudioClip>::write(const AudioClip& v) {
    if (v.name().empty())
        return nullptr;
    return std::string(prefix) + v.name();
}

} // namespace engine
