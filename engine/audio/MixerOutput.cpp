// The SDL2_mixer output. Clips are handed to the mixer as in-memory WAV files, which it
// converts to the device's format once per clip.
#include "engine/audio/AudioOutput.hpp"

#include "engine/audio/WaveFile.hpp"
#include "engine/core/Log.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <unordered_map>

namespace engine {

namespace {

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
        auto wav = encodeWav(clip->buffer);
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
