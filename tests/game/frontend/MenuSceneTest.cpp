// The real menu scene: what its start shows and plays, the sound switch, the play
// button's choice of scene, the model switch, and the music around a rewarded video.
#include "MenuTestScenes.hpp"

#include "game/ads/AdsManager.hpp"
#include "game/frontend/MenuManager.hpp"
#include "game/frontend/RateUS_Popup.hpp"

#include "engine/services/Random.hpp"
#include "engine/services/Time.hpp"
#include "engine/ui/Image.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

using engine::LogLevel;
using engine::PlayerPrefs;
using game::frontend::MenuManager;
using game::frontend::RateUS_Popup;
using menutest::press;
using menutest::shown;

constexpr const char* kMusic = "MenuMusic";
constexpr const char* kSound = "Canvas/BtnSound";
constexpr const char* kPlay = "Canvas/BtnPlay";
constexpr int kModels = 4;

std::string model(int i) {
    return "Characters/Character" + std::to_string(i);
}

// Dereferences the component unchecked, so the menu must be loaded first. The returned reference
// points into that component and lasts only as long as it does.
const std::string& icon(const engine::testing::Harness& h) {
    return h.component<engine::Image>(kSound)->sprite;
}

// Goes through the start scene because the banner needs an AdsManager, which direct entry does not
// provide. The log check at the end makes any warning or error along the way a failure.
TEST(MenuScene, FreshStoreHidesTheLockedButtonsPlaysMusicShowsModelZeroAndTheBanner) {
    engine::testing::Harness h(adstest::options());
    menutest::enterMenuThroughStart(h);
    EXPECT_FALSE(shown(h, "Canvas/BtnCloth"));
    EXPECT_FALSE(shown(h, "Canvas/BtnCloth2"));
    EXPECT_EQ(adstest::soundCount(h, kMusic, "play"), 1);
    EXPECT_TRUE(shown(h, model(0)));
    for (int i = 1; i < kModels; ++i)
        EXPECT_FALSE(shown(h, model(i))) << i;
    EXPECT_EQ(adstest::adOps(h, "showBanner").size(), 1u);
    ASSERT_TRUE(RateUS_Popup::instance);
    EXPECT_EQ(RateUS_Popup::instance->rateUScount, 1) << "the menu's start is counted";
    EXPECT_TRUE(MenuManager::instance);
    for (const auto& l : h.logs())
        EXPECT_EQ(l.level, LogLevel::Info) << l.text;
}

TEST(MenuScene, FinishedTutorialKeepsTheButtonsAndTheStoredSkinIsShown) {
    for (int skin = 0; skin < kModels; ++skin) {
        SCOPED_TRACE(skin);
        // Each skin gets a new harness, and the prefs are written before the menu loads because
        // its start reads them.
        engine::testing::Harness h(adstest::options());
        PlayerPrefs::setInt("tutorial", 1);
        PlayerPrefs::setInt("skinNum", skin);
        menutest::enterMenuDirectly(h);
        EXPECT_TRUE(shown(h, "Canvas/BtnCloth"));
        EXPECT_TRUE(shown(h, "Canvas/BtnCloth2"));
        for (int i = 0; i < kModels; ++i)
            EXPECT_EQ(shown(h, model(i)), i == skin) << i;
    }
}

TEST(MenuScene, StartedWithoutTheStartSceneSkipsTheBannerWithAWarning) {
    engine::testing::Harness h(adstest::options());
    menutest::enterMenuDirectly(h);
    EXPECT_TRUE(h.logged(LogLevel::Warning, "ShowBanner_Vumo is skipped"));
    EXPECT_TRUE(adstest::adOps(h, "showBanner").empty());
    // The rest of the start went on.
    EXPECT_EQ(adstest::soundCount(h, kMusic, "play"), 1);
    EXPECT_TRUE(shown(h, model(0)));
}

TEST(MenuScene, SoundSwitchStopsAndStoresThenRestores) {
    engine::testing::Harness h(adstest::options());
    menutest::enterMenuDirectly(h);
    EXPECT_EQ(icon(h), "sound_on");

    press(h, kSound);
    // The stored switch is inverted: 1 means off and 0 means on. The fallback of -1 keeps a
    // missing key from passing as either value.
    EXPECT_EQ(PlayerPrefs::getInt("sfx", -1), 1);
    EXPECT_EQ(adstest::soundCount(h, kMusic, "stop"), 1);
    EXPECT_EQ(icon(h), "sound_off");

    press(h, kSound);
    EXPECT_EQ(PlayerPrefs::getInt("sfx", -1), 0);
    // Two plays in all: one from the menu's start and one from switching back on.
    EXPECT_EQ(adstest::soundCount(h, kMusic, "play"), 2);
    EXPECT_EQ(icon(h), "sound_on");
}

TEST(MenuScene, SwitchedOffTheMenuStartsSilentAndThePressPlays) {
    engine::testing::Harness h(adstest::options());
    PlayerPrefs::setInt("sfx", 1);
    menutest::enterMenuDirectly(h);
    EXPECT_EQ(icon(h), "sound_off") << "the icon follows the stored switch from the first frame";
    h.runSeconds(1);
    EXPECT_EQ(adstest::soundCount(h, kMusic, "play"), 0);
    press(h, kSound);
    EXPECT_EQ(adstest::soundCount(h, kMusic, "play"), 1);
    EXPECT_EQ(PlayerPrefs::getInt("sfx", -1), 0);
    EXPECT_EQ(icon(h), "sound_on");
}

// With 7 stored, the menu's start, a press and a direct SoundCheck all leave the pref, the music
// and the icon as they were.
TEST(MenuScene, AnyOtherSoundValueIsLeftAlone) {
    engine::testing::Harness h(adstest::options());
    PlayerPrefs::setInt("sfx", 7);
    menutest::enterMenuDirectly(h);
    EXPECT_EQ(adstest::soundCount(h, kMusic, "play"), 0);
    press(h, kSound);
    MenuManager::instance->SoundCheck();
    EXPECT_EQ(PlayerPrefs::getInt("sfx"), 7);
    EXPECT_TRUE(h.events("sound").empty());
    EXPECT_EQ(icon(h), "sound_on");

    // Shows that SoundCheck reads the pref anew when called, so the unchanged icon above is due to
    // the value 7.
    PlayerPrefs::setInt("sfx", 1);
    MenuManager::instance->SoundCheck();
    EXPECT_EQ(icon(h), "sound_off");
}

// An assets folder with the real menu and placeholder play scenes, so the play button's
// choice is seen apart from what the play scenes hold.
class PlayTargets {
public:
    PlayTargets() {
        namespace fs = std::filesystem;
        const fs::path real = FUSETAG_ASSETS_DIR;
        // The process id gives test processes running side by side separate folders, and the
        // removal below clears anything left by an earlier process with the same id.
        dir_ = fs::temp_directory_path() / ("fusetag-play-targets-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "scenes");
        for (const char* sub : {"prefabs", "sounds", "anim"})
            if (fs::exists(real / sub))
                fs::create_directory_symlink(real / sub, dir_ / sub);
        // Links this one file, not the scenes folder: the placeholders written next would
        // otherwise go through the link into the real assets.
        fs::create_symlink(real / "scenes" / "menu.json", dir_ / "scenes" / "menu.json");
        for (const char* name : {"start", "tutorial", "match", "run"})
            std::ofstream(dir_ / "scenes" / (std::string(name) + ".json"))
                << R"({ "objects": [ { "name": "Placeholder" } ] })";
        // The position in this list is the build index the tests compare: start 0, menu 1,
        // tutorial 2, match 3, run 4.
        std::ofstream(dir_ / "build.json") << R"({ "identifier": "com.fusetag.game",
                    "scenes": ["start", "menu", "tutorial", "match", "run"] })";
    }
    // remove_all deletes symbolic links without following them, so the real assets stay.
    ~PlayTargets() { std::filesystem::remove_all(dir_); }
    [[nodiscard]] const std::filesystem::path& dir() const { return dir_; }

private:
    std::filesystem::path dir_;
};

TEST(MenuScene, PlayOpensTheTutorialUntilItIsFinished) {
    // Declared before the harness and so destroyed after it; the folder exists for as long as the
    // harness may read from it.
    PlayTargets assets;
    auto options = adstest::options();
    options.assetsDir = assets.dir();
    engine::testing::Harness h(options);
    menutest::enterMenuDirectly(h);
    press(h, kPlay);
    EXPECT_TRUE(
        h.runUntil([] { return engine::SceneManager::activeScene().buildIndex() != 1; }, 0.5));
    EXPECT_EQ(engine::SceneManager::activeScene().buildIndex(), 2);
}

TEST(MenuScene, AfterTheTutorialPlayLoadsTheMatchOnAnOddDrawAndTheRunOnAnEven) {
    PlayTargets assets;
    int matches = 0, runs = 0;
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        auto options = adstest::options();
        options.assetsDir = assets.dir();
        engine::testing::Harness h(options);
        PlayerPrefs::setInt("tutorial", 1);
        menutest::enterMenuDirectly(h);
        // Seeds, looks at the draw the press will make, then seeds again so that the press gets
        // the same number; this holds only while nothing else draws in between. A draw of 7 leaves
        // remainder 1 and expects index 3, the match; a draw of 8 expects index 4, the run.
        engine::Random::seed(seed);
        const int draw = engine::Random::range(1, 10);
        engine::Random::seed(seed);
        press(h, kPlay);
        EXPECT_TRUE(
            h.runUntil([] { return engine::SceneManager::activeScene().buildIndex() != 1; }, 0.5));
        const int index = engine::SceneManager::activeScene().buildIndex();
        EXPECT_EQ(index, draw % 2 == 1 ? 3 : 4) << "seed " << seed << " drew " << draw;
        (index == 3 ? matches : runs)++;
    }
    // Both scenes must have come up over the twelve seeds, or one branch would have gone untested.
    EXPECT_GT(matches, 0);
    EXPECT_GT(runs, 0);
}

TEST(MenuScene, CharacterChangedSwapsTheShownModel) {
    engine::testing::Harness h(adstest::options());
    menutest::enterMenuDirectly(h);
    MenuManager::instance->characterChanged(0, 3);
    EXPECT_FALSE(shown(h, model(0)));
    EXPECT_TRUE(shown(h, model(3)));
    // The old model is hidden even though the new number, 4, is one past the last.
    MenuManager::instance->characterChanged(3, kModels); // no such model: logged, nothing else
    EXPECT_FALSE(shown(h, model(3)));
    EXPECT_TRUE(h.logged(LogLevel::Error, "no character model for skin number 4"));
}

// Enters through the start scene because the video needs an AdsManager. The music gets one play at
// the start, one stop from the press, a second stop as the video opens, and one more play when it
// ends, whatever the switch says.
TEST(MenuScene, AWatchedVideoRestartsTheMusicEvenWithTheSwitchOff) {
    engine::testing::Harness h(adstest::options());
    menutest::enterMenuThroughStart(h);
    press(h, kSound); // off
    ASSERT_EQ(PlayerPrefs::getInt("sfx"), 1);
    const int plays = adstest::soundCount(h, kMusic, "play");
    game::ads::AdsManager::Instance()->ShowRewardedAdd("gold", 0);
    EXPECT_EQ(engine::Time::timeScale(), 0.0f);
    EXPECT_EQ(adstest::soundCount(h, kMusic, "stop"), 2);
    // The video reaches its end within these 5.2 seconds although the time scale is 0, so it does
    // not depend on game time.
    h.runSeconds(5.2);
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
    EXPECT_EQ(adstest::soundCount(h, kMusic, "play"), plays + 1);
    EXPECT_EQ(PlayerPrefs::getInt("sfx"), 1) << "the switch itself is unchanged";
}

} // namespace
