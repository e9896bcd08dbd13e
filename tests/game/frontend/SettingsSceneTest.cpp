// The real menu's settings panel: its sound switch and the menu's icon agree with the
// stored "sfx" both ways, the volumes are stored and heard at the buses, and the privacy
// choice stores the new answer and hands it to the ad service.
#include "MenuTestScenes.hpp"

#include "game/ads/AdsManager.hpp"
#include "game/frontend/MenuManager.hpp"

#include "engine/adservice/AdService.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/audio/AudioSystem.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using engine::AudioBus;
using engine::PlayerPrefs;
using game::frontend::MenuManager;
using menutest::press;
using menutest::shown;

constexpr const char* kOpen = "Canvas/BtnSettings";
constexpr const char* kMenuSound = "Canvas/BtnSound";
constexpr const char* kPopup = "Canvas/PopupSettings/Popup";
const std::string kPage = "Canvas/PopupSettings/Popup/Panel/Page/";
const std::string kConsent = "Canvas/PopupSettings/Popup/Panel/Consent";

const std::string& sprite(const engine::testing::Harness& h, const std::string& path) {
    return h.component<engine::Image>(path)->sprite;
}

std::string label(const engine::testing::Harness& h, const std::string& path) {
    return h.component<engine::Text>(path)->textValue();
}

engine::AudioSource& music(const engine::testing::Harness& h) {
    return *h.component<engine::AudioSource>("MenuMusic");
}

TEST(MenuSettings, SoundSwitchAndMenuIconFollowTheStoredSwitchBothWays) {
    for (int stored : {0, 1}) {
        SCOPED_TRACE(stored);
        engine::testing::Harness h(adstest::options());
        PlayerPrefs::setInt("sfx", stored);
        menutest::enterMenuThroughStart(h);
        const std::string on = stored == 0 ? "sound_on" : "sound_off";
        const std::string off = stored == 0 ? "sound_off" : "sound_on";
        EXPECT_FALSE(shown(h, kPopup));
        press(h, kOpen);
        ASSERT_TRUE(shown(h, kPopup));
        EXPECT_EQ(sprite(h, kPage + "BtnSound/Icon"), on);

        // From the settings: stored, the menu's icon and the music follow.
        press(h, kPage + "BtnSound");
        EXPECT_EQ(PlayerPrefs::getInt("sfx"), 1 - stored);
        EXPECT_EQ(sprite(h, kPage + "BtnSound/Icon"), off);
        EXPECT_EQ(sprite(h, kMenuSound), off);
        EXPECT_EQ(music(h).isPlaying(), stored == 1);

        // From the menu: the settings show it when opened again.
        press(h, kPage + "BtnClose");
        EXPECT_FALSE(shown(h, kPopup));
        press(h, kMenuSound);
        EXPECT_EQ(PlayerPrefs::getInt("sfx"), stored);
        press(h, kOpen);
        EXPECT_EQ(sprite(h, kPage + "BtnSound/Icon"), on);
        EXPECT_EQ(sprite(h, kMenuSound), on);
    }
}

TEST(MenuSettings, VolumesAreStoredShownAndHeardAtTheBuses) {
    engine::testing::Harness h(adstest::options());
    menutest::enterMenuThroughStart(h);
    engine::AudioSystem& audio = *engine::AudioSystem::current();
    press(h, kOpen);
    EXPECT_EQ(label(h, kPage + "MusicValue"), "100%");
    EXPECT_EQ(label(h, kPage + "EffectsValue"), "100%");
    for (int i = 0; i < 3; ++i)
        press(h, kPage + "MusicDown");
    EXPECT_EQ(PlayerPrefs::getInt("musicVolume"), 70);
    EXPECT_EQ(label(h, kPage + "MusicValue"), "70%");
    EXPECT_FLOAT_EQ(audio.busVolume(AudioBus::Music), 0.7f);
    EXPECT_FLOAT_EQ(music(h).heardVolume(), 0.8f * 0.7f);
    // Held to 0..100 however often it is pressed.
    for (int i = 0; i < 12; ++i)
        press(h, kPage + "EffectsDown");
    EXPECT_EQ(PlayerPrefs::getInt("effectsVolume", -1), 0);
    EXPECT_EQ(label(h, kPage + "EffectsValue"), "0%");
    EXPECT_EQ(audio.busVolume(AudioBus::Effects), 0.0f);
    for (int i = 0; i < 5; ++i)
        press(h, kPage + "MusicUp");
    EXPECT_EQ(PlayerPrefs::getInt("musicVolume"), 100);

    // Music at 0 keeps quiet the music that a finished video starts whatever the switch.
    for (int i = 0; i < 10; ++i)
        press(h, kPage + "MusicDown");
    press(h, kPage + "BtnSound"); // sound off: the music stops
    ASSERT_FALSE(music(h).isPlaying());
    MenuManager::instance->startSound();
    h.runFrames(1);
    EXPECT_TRUE(music(h).isPlaying());
    EXPECT_EQ(music(h).heardVolume(), 0.0f);
}

TEST(MenuSettings, PrivacyChoiceStoresTheNewAnswerAndTellsTheAdService) {
    engine::testing::Harness h(adstest::options());
    menutest::enterMenuThroughStart(h); // accepted on an earlier launch
    ASSERT_TRUE(engine::AdService::current().consent());
    press(h, kOpen);
    EXPECT_FALSE(shown(h, kConsent));
    press(h, kPage + "BtnPrivacy");
    EXPECT_TRUE(shown(h, kConsent));
    EXPECT_FALSE(shown(h, kPage + "BtnPrivacy"));
    const std::size_t before = adstest::adOps(h, "setConsent").size();

    press(h, kConsent + "/BtnReject");
    EXPECT_EQ(PlayerPrefs::getInt("isConsentYes", -1), 0);
    EXPECT_FALSE(engine::AdService::current().consent());
    EXPECT_EQ(adstest::adOps(h, "setConsent").size(), before + 1);
    EXPECT_FALSE(shown(h, kConsent));
    EXPECT_TRUE(shown(h, kPage + "BtnPrivacy"));

    press(h, kPage + "BtnPrivacy");
    press(h, kConsent + "/BtnAccept");
    EXPECT_EQ(PlayerPrefs::getInt("isConsentYes"), 1);
    EXPECT_TRUE(engine::AdService::current().consent());
    // The answer changes no scene: the menu stays.
    h.runSeconds(3);
    EXPECT_EQ(engine::SceneManager::activeScene().name(), "menu");
}

} // namespace
