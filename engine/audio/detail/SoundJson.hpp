// Inside the audio module (and its tests): reading sound descriptions from parsed JSON.
#pragma once

#include "engine/audio/AudioClip.hpp"
#include "engine/audio/SoundDescription.hpp"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace engine {

// Checks a description and expands its tracks into tones.
[[nodiscard]] SoundParse parseSoundDescription(const nlohmann::json& description);

// Checks and synthesises a description without touching any cache; `error` is set (and
// nothing logged) when it is broken.
[[nodiscard]] std::shared_ptr<const ClipData>
synthesizeClip(std::string name, const nlohmann::json& description, std::string& error);

} // namespace engine
