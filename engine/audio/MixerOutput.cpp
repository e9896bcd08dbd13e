// The SDL2_mixer output. Clips are handed to the mixer as in-memory WAV files, which it
// converts to the device's format once per clip.
#include "engine/audio/AudioOutput.hpp"

#include "engine/audio/WaveFile.hpp"
#include "engine/core/base/Log.hpp"
#include "engine/platform/SharedLibrary.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <dlfcn.h>
#include <string>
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

// SDL2_mixer, loaded when the device opens rather than linked: with its codecs it brings
// some twenty libraries that every start would map and relocate, headless runs included.
struct MixerLibrary {
    decltype(&Mix_OpenAudio) OpenAudio = nullptr;
    decltype(&Mix_CloseAudio) CloseAudio = nullptr;
    decltype(&Mix_AllocateChannels) AllocateChannels = nullptr;
    decltype(&Mix_LoadWAV_RW) LoadWAV_RW = nullptr;
    decltype(&Mix_FreeChunk) FreeChunk = nullptr;
    decltype(&Mix_PlayChannel) PlayChannel = nullptr;
    decltype(&Mix_HaltChannel) HaltChannel = nullptr;
    decltype(&Mix_Volume) Volume = nullptr;
    decltype(&Mix_Playing) Playing = nullptr;
    decltype(&Mix_GetChunk) GetChunk = nullptr;
    decltype(&Mix_Pause) Pause = nullptr;
    decltype(&Mix_Resume) Resume = nullptr;
    std::string error; // why it did not load; empty once loaded

    MixerLibrary() {
        SharedLibrary lib("libSDL2_mixer-2.0.so.0");
        lib.bind(OpenAudio, "Mix_OpenAudio");
        lib.bind(CloseAudio, "Mix_CloseAudio");
        lib.bind(AllocateChannels, "Mix_AllocateChannels");
        lib.bind(LoadWAV_RW, "Mix_LoadWAV_RW");
        lib.bind(FreeChunk, "Mix_FreeChunk");
        lib.bind(PlayChannel, "Mix_PlayChannel");
        lib.bind(HaltChannel, "Mix_HaltChannel");
        lib.bind(Volume, "Mix_Volume");
        lib.bind(Playing, "Mix_Playing");
        lib.bind(GetChunk, "Mix_GetChunk");
        lib.bind(Pause, "Mix_Pause");
        lib.bind(Resume, "Mix_Resume");
        error = lib.error();
    }
};

const MixerLibrary& mixer() {
    static const MixerLibrary library;
    return library;
}

constexpr int channelCount = 32; // voices that can sound at once

class MixerOutput final : public AudioOutput {
public:
    MixerOutput() { mixer().AllocateChannels(channelCount); }

    ~MixerOutput() override {
        mixer().HaltChannel(-1);
        for (auto& [data, chunk] : chunks_)
            mixer().FreeChunk(chunk.chunk);
        mixer().CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    VoiceId start(const std::shared_ptr<const ClipData>& clip, bool loop, float volume) override {
        Mix_Chunk* chunk = chunkFor(clip);
        if (!chunk)
            return 0;
        int channel = mixer().PlayChannel(-1, chunk, loop ? -1 : 0);
        if (channel < 0) {
            if (!warnedFull_)
                Log::device(LogLevel::Warning, "Audio: every mixer channel is busy; sound '" +
                                                   clip->name + "' is skipped (" + Mix_GetError() +
                                                   ").");
            warnedFull_ = true;
            return 0;
        }
        mixer().Volume(channel, toMixer(volume));
        if (paused_)
            mixer().Pause(channel);
        VoiceId id = ++nextVoice_;
        voices_[id] = {channel, chunk};
        return id;
    }

    void stop(VoiceId voice) override {
        auto it = voices_.find(voice);
        if (it == voices_.end())
            return;
        // The channel may already serve another clip once ours ended.
        if (mixer().Playing(it->second.channel) &&
            mixer().GetChunk(it->second.channel) == it->second.chunk)
            mixer().HaltChannel(it->second.channel);
        voices_.erase(it);
    }

    void setVolume(VoiceId voice, float volume) override {
        auto it = voices_.find(voice);
        if (it != voices_.end() && mixer().GetChunk(it->second.channel) == it->second.chunk)
            mixer().Volume(it->second.channel, toMixer(volume));
    }

    void release(VoiceId voice) override { voices_.erase(voice); }

    void setPaused(bool paused) override {
        if (paused == paused_)
            return;
        paused_ = paused;
        if (paused)
            mixer().Pause(-1);
        else
            mixer().Resume(-1);
    }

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
        Mix_Chunk* chunk = rw ? mixer().LoadWAV_RW(rw, 1) : nullptr;
        if (!chunk)
            Log::device(LogLevel::Warning, "Audio: the mixer refused sound '" + clip->name + "' (" +
                                               Mix_GetError() + ").");
        chunks_[clip.get()] = {chunk, clip};
        return chunk;
    }

    std::unordered_map<const ClipData*, Chunk> chunks_;
    std::unordered_map<VoiceId, Voice> voices_;
    VoiceId nextVoice_ = 0;
    bool warnedFull_ = false;
    bool paused_ = false;
};

} // namespace

std::unique_ptr<AudioOutput> openMixerOutput() {
    if (!mixer().error.empty()) {
        Log::device(LogLevel::Warning, "Audio: the mixer library did not load (" + mixer().error +
                                           "); sounds are only recorded.");
        return nullptr;
    }
    QuietAlsaWhileOpening quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::device(LogLevel::Warning, std::string("Audio: no audio device (") + SDL_GetError() +
                                           "); sounds are only recorded.");
        return nullptr;
    }
    if (mixer().OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        Log::device(LogLevel::Warning, std::string("Audio: the mixer could not open the device (") +
                                           Mix_GetError() + "); sounds are only recorded.");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    return std::make_unique<MixerOutput>();
}

} // namespace engine
