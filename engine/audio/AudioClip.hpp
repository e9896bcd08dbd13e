// AudioClip: a sound the engine synthesised from assets/sounds/<name>.json. A small value
// handle to shared, immutable samples; scene fields name clips as "sound:<name>" (the
// codec is in AudioFields.hpp, for the files that register such fields).
#pragma once

#include "engine/audio/Synthesizer.hpp"

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace engine {

// The synthesised sound behind a clip. The samples are made on first use: only an audio
// device needs them, and a run without one would otherwise synthesise every sound it loads.
class ClipData {
public:
    ClipData() = default;
    ClipData(std::string clipName, SoundDescription sound);

    std::string name;
    bool loops = false; // the description is made to loop seamlessly

    [[nodiscard]] const SampleBuffer& buffer() const;
    // Seconds of sound, known without synthesising it.
    [[nodiscard]] double length() const;

private:
    SoundDescription sound_;
    std::size_t sampleCount_ = 0;
    mutable std::once_flag made_;
    mutable SampleBuffer buffer_;
};

class AudioClip {
public:
    AudioClip() = default;
    // A clip by name with no sound (a missing or broken description).
    explicit AudioClip(std::string name) : name_(std::move(name)) {}
    AudioClip(std::string name, std::shared_ptr<const ClipData> data)
        : name_(std::move(name)), data_(std::move(data)) {}

    // Loads and synthesises assets/sounds/<name>.json (once per engine; later calls share
    // it). A missing file logs a warning, a broken one an error; either gives a clip that
    // plays nothing but keeps its name.
    [[nodiscard]] static AudioClip load(std::string_view name);

    // True when the clip has sound to play.
    [[nodiscard]] explicit operator bool() const { return data_ != nullptr; }
    // The name it was asked for by ("tick"); empty for no clip at all.
    [[nodiscard]] const std::string& name() const { return name_; }
    // Seconds of sound; 0 without sound.
    [[nodiscard]] double length() const { return data_ ? data_->length() : 0; }
    [[nodiscard]] const ClipData* data() const { return data_.get(); }
    [[nodiscard]] const std::shared_ptr<const ClipData>& shared() const { return data_; }

    bool operator==(const AudioClip& other) const {
        return name_ == other.name_ && data_ == other.data_;
    }

private:
    std::string name_;
    std::shared_ptr<const ClipData> data_;
};

// The clip of a checked description, without touching any cache (its samples are
// synthesised on first use); nullptr with `error` set (and nothing logged) when it gives
// no sound.
[[nodiscard]] std::shared_ptr<const ClipData>
synthesizeClip(std::string name, const SoundDescription& sound, std::string& error);

} // namespace engine
