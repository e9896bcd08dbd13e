#include "game/data/AudioVolumes.hpp"

#include "engine/audio/AudioSystem.hpp"
#include "engine/services/PlayerPrefs.hpp"
#include "game/data/Keys.hpp"

#include <algorithm>
#include <string_view>

namespace game::data {

namespace {
// A stored value out of range (edited by hand, or from a later version) reads as the
// nearest valid one; it is left as it stands until the player changes it.
int readPercent(std::string_view key) {
    return std::clamp(engine::PlayerPrefs::getInt(key, AudioVolumes::defaultPercent), 0, 100);
}
} // namespace

int AudioVolumes::music() {
    return readPercent(keys::musicVolume);
}

int AudioVolumes::effects() {
    return readPercent(keys::effectsVolume);
}

void AudioVolumes::setMusic(int percent) {
    engine::PlayerPrefs::setInt(keys::musicVolume, std::clamp(percent, 0, 100));
    apply();
}

void AudioVolumes::setEffects(int percent) {
    engine::PlayerPrefs::setInt(keys::effectsVolume, std::clamp(percent, 0, 100));
    apply();
}

void AudioVolumes::apply() {
    engine::AudioSystem* audio = engine::AudioSystem::current();
    if (!audio)
        return;
    audio->setBusVolume(engine::AudioBus::Music, float(music()) / 100.0f);
    audio->setBusVolume(engine::AudioBus::Effects, float(effects()) / 100.0f);
}

} // namespace game::data
