// The SDL2_mixer output. Clips are handed to the mixer as in-memory WAV files, which it
// converts to the device's format once per clip.
#include "engine/audio/AudioOutput.hpp"

#include "engine/audio/WaveFile.hpp"
#include "engine/core/Log.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <dlfcn.h>
#include <unordered_map>

namespace engine {

namespace {

// While the device opens, libasound prints every step of its configuration search to
// stderr (eight lines on a machine without a sound card, on every open). The outcome is
// what matters and is logged once below; libasound's own printing comes back as soon as
// the device is open, so errors while playing still show. SDL loads libasound itself, so
// its handler is reached through the same library, loaded here by name.
class QuietAlsaWhileOpening {
public:
    QuietAlsaWhileOpening() {
        library_ = ::dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
        if (library_)
            setHandler_ =
                reinterpret_cast<SetHandler>(::dlsym(library_, "snd_lib_error_set_handler"));
        if (setHandler_)
            setHandler_(&ignore);
    }
    ~QuietAlsaWhileOpening() {
        if (setHandler_)
            setHandler_(nullptr); // libasound's default: print to stderr
        if (library_)
            ::dlclose(library_);
    }
    QuietAlsaWhileOpening(const QuietAlsaWhileOpening&) = delete;
    QuietAlsaWhileOpening& operator=(const QuietAlsaWhileOpening&) = delete;

private:
    using Handler = void (*)(const char* file, int line, const char* function, int err,
                             const char* fmt, ...);
    using SetHandler = int (*)(Handler);
    static void ignore(const char*, int, const char*, int, const char*, ...) {}

    void* library_ = nullptr;
    SetHandler setHandler_ = nullptr;
};

constexpr int channelCount = 32; // voices that can sound at once

class MixerOutput final : public AudioOutput {
public:
    MixerOutput() { Mix_AllocateChannels(channelCount); }

    ~MixerOutput() override {
        Mix_HaltChannel(-1);
        for (auto& [data, chunk] : chunks_)
            Mix_FreeChunk(chunk.chunk);
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    VoiceId start(const std::shared_ptr<const ClipData>& clip, bool loop, float volume) override {
        Mix_Chunk* chunk = chunkFor(clip);
        if (!chunk)
            return 0;
        int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
        if (channel < 0) {
            if (!warnedFull_)
                Log::warning("Audio: every mixer channel is busy; sound '" + clip->name +
                             "' is skipped (" + Mix_GetError() + ").");
            warnedFull_ = true;
            return 0;
        }
        Mix_Volume(channel, toMixer(volume));
        VoiceId id = ++nextVoice_;
        voices_[id] = {channel, chunk};
        return id;
    }

    void stop(VoiceId voice) override {
        auto it = voices_.find(voice);
        if (it == voices_.end())
            return;
        // The channel may already serve another clip once ours ended.
        if (Mix_Playing(it->second.channel) && Mix_GetChunk(it->second.channel) == it->second.chunk)
            Mix_HaltChannel(it->second.channel);
        voices_.erase(it);
    }

    void setVolume(VoiceId voice, float volume) override {
        auto it = voices_.find(voice);
        if (it != voices_.end() && Mix_GetChunk(it->second.channel) == it->second.chunk)
            Mix_Volume(it->second.channel, toMixer(volume));
    }

    void release(VoiceId voice) override { voices_.erase(voice); }

private:
    struct Chunk {
        Mix_Chunk* chunk = nullptr;
        std::shared_ptr<const ClipData> keep; // the samples outlive their chunk
    };
    struct Voice {
        int channel;
        Mix_Chunk* chunk;
    };

    static int toMixer(float volume) {
        return int(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f);
    }

    Mix_Chunk* chunkFor(const std::shared_ptr<const ClipData>& clip) {
        auto it = chunks_.find(clip.get());
        if (it != chunks_.end())
            return it->second.chunk;
        auto wav = encodeWav(clip->buffer());
        SDL_RWops* rw = SDL_RWFromConstMem(wav.data(), int(wav.size()));
        Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
        if (!chunk)
            Log::warning("Audio: the mixer refused sound '" + clip->name + "' (" + Mix_GetError() +
                         ").");
        chunks_[clip.get()] = {chunk, clip};
        return chunk;
    }

    std::unordered_map<const ClipData*, Chunk> chunks_;
    std::unordered_map<VoiceId, Voice> voices_;
    VoiceId nextVoice_ = 0;
    bool warnedFull_ = false;
};

} // namespace

std::unique_ptr<AudioOutput> openMixerOutput() {
    QuietAlsaWhileOpening quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::warning(std::string("Audio: no audio device (") + SDL_GetError() +
                     "); sounds are only recorded.");
        return nullptr;
    }
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        Log::warning(std::string("Audio: the mixer could not open the device (") + Mix_GetError() +
                     "); sounds are only recorded.");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    return std::make_unique<MixerOutput>();
}

} // namespace engine
