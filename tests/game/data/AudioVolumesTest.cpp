// The player's volumes: 100% on a fresh store, held to 0..100 when stored and when read,
// and applied to the audio buses.
#include "game/data/AudioVolumes.hpp"

#include "engine/audio/AudioSystem.hpp"
#include "engine/services/PlayerPrefs.hpp"
#include "engine/testing/Harness.hpp"

#include <gtest/gtest.h>

namespace {

using engine::AudioBus;
using engine::AudioSystem;
using engine::PlayerPrefs;
using game::data::AudioVolumes;

TEST(AudioVolumes, FreshStoreIsFullVolumeAndStoresNothing) {
    engine::testing::Harness h;
    EXPECT_EQ(AudioVolumes::music(), 100);
    EXPECT_EQ(AudioVolumes::effects(), 100);
    AudioVolumes::apply();
    EXPECT_EQ(AudioSystem::current()->busVolume(AudioBus::Music), 1.0f);
    EXPECT_FALSE(PlayerPrefs::hasKey("musicVolume"));
    EXPECT_FALSE(PlayerPrefs::hasKey("effectsVolume"));
}

TEST(AudioVolumes, StoredPercentagesAreHeldToRangeAndReachTheBuses) {
    engine::testing::Harness h;
    AudioSystem* audio = AudioSystem::current();
    ASSERT_NE(audio, nullptr);
    const std::pair<int, int> cases[] = {{40, 40}, {0, 0}, {-20, 0}, {250, 100}, {100, 100}};
    for (auto [given, kept] : cases) {
        AudioVolumes::setMusic(given);
        AudioVolumes::setEffects(100 - given);
        EXPECT_EQ(PlayerPrefs::getInt("musicVolume", -1), kept) << given;
        EXPECT_EQ(AudioVolumes::music(), kept);
        EXPECT_FLOAT_EQ(audio->busVolume(AudioBus::Music), float(kept) / 100);
        EXPECT_FLOAT_EQ(audio->busVolume(AudioBus::Effects), float(AudioVolumes::effects()) / 100);
    }
    // Written by hand out of range: read as the nearest valid value.
    PlayerPrefs::setInt("effectsVolume", 900);
    PlayerPrefs::setInt("musicVolume", -3);
    AudioVolumes::apply();
    EXPECT_EQ(audio->busVolume(AudioBus::Effects), 1.0f);
    EXPECT_EQ(audio->busVolume(AudioBus::Music), 0.0f);
}

} // namespace
