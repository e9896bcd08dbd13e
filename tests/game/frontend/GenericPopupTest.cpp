// The named popup registry: hidden at creation and closed by its OK button, shown by name
// with its texts, closers that count from each showing, a decoration that lives one second,
// its sound only while "Sound" is 1, and registries that outlive their scene.
#include "MenuTestScenes.hpp"

#include "game/frontend/GenericPopup.hpp"

#include "engine/ui/Text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using engine::LogLevel;
using game::frontend::GenericPopup;
using menutest::shown;

// Exercises the popup registry through its static instance: load() builds a small scene whose
// registry takes the instance as it wakes, show() asks it for a popup with fixed texts, and the
// tests then read panel visibility, log lines and sound events from the harness. Two tests use the
// real menu scene instead, to cover its own notices and the change of instance. Each test needs
// the harness first, then any stored preference, then the scene, and only then a showing, because
// both helpers work on state that the step before has set up.
constexpr const char* kReward = "Registry/Reward";
constexpr const char* kSparkles = "Registry/Reward/Sparkles";

// The three popups cover the cases apart: one under the name "null" that does have a panel, one
// with every field filled, and one with a panel alone. The assertion returns only from this
// helper, so after a failed load the calling test still runs on.
void load(engine::testing::Harness& h) {
    ASSERT_EQ(h.loadSceneText(R"({ "objects": [
          { "name": "Registry", "components": [
              { "type": "AudioSource" },
              { "type": "frontend.GenericPopup", "startAudioSource": "Registry", "popups": [
                  { "popupName": "null", "panel": "Registry/Placeholder" },
                  { "popupName": "reward", "panel": "Registry/Reward",
                    "heading": "Registry/Reward/Heading",
                    "description": "Registry/Reward/Description", "audio": "sound:popup",
                    "btn_ok": "Registry/Reward/Ok", "additionalObjs": ["Registry/Reward/Sparkles"] },
                  { "popupName": "plain", "panel": "Registry/Plain" } ] } ],
            "children": [
              { "name": "Placeholder" },
              { "name": "Reward", "children": [
                  { "name": "Heading", "components": [ { "type": "Text" } ] },
                  { "name": "Description", "components": [ { "type": "Text" } ] },
                  { "name": "Ok", "components": [ { "type": "Button" } ] },
                  { "name": "Sparkles", "active": false } ] },
              { "name": "Plain" } ] } ] })"),
              "");
}

// Dereferences the instance without a test, so a scene with a registry must have been loaded
// before.
bool show(const char* name, bool autoClose = false) {
    return GenericPopup::instance->ShowPopup(name, "Well done", "You got 100 cash.", autoClose);
}

TEST(Registry, PanelsStartHiddenAShowingFillsTheTextsAndOkCloses) {
    engine::testing::Harness h(adstest::options());
    load(h);
    // The scene text leaves these three panels active, so finding them hidden before any frame has
    // run shows that the registry hid them while it woke.
    for (const char* p : {"Registry/Placeholder", kReward, "Registry/Plain"})
        EXPECT_FALSE(shown(h, p)) << p;
    EXPECT_TRUE(show("reward"));
    EXPECT_TRUE(shown(h, kReward));
    EXPECT_EQ(h.component<engine::Text>("Registry/Reward/Heading")->text(), "Well done");
    EXPECT_EQ(h.component<engine::Text>("Registry/Reward/Description")->text(),
              "You got 100 cash.");
    menutest::press(h, "Registry/Reward/Ok");
    EXPECT_FALSE(shown(h, kReward));
    EXPECT_TRUE(show("plain")) << "a popup without texts, button or decoration shows too";
    EXPECT_TRUE(shown(h, "Registry/Plain"));
}

// The menu's own notices close on their OK buttons, which the registry wires as it wakes.
TEST(Registry, TheMenusNoticesCloseOnTheirOkButtons) {
    engine::testing::Harness h(adstest::options());
    menutest::enterMenuDirectly(h);
    for (const char* name : {"reward", "noVideo"}) {
        SCOPED_TRACE(name);
        // One side is made a std::string so that the characters are compared; two plain C strings
        // would compare by address.
        const std::string panel =
            std::string("PopupRegistry/") + (name == std::string("reward") ? "Reward" : "NoVideo");
        ASSERT_TRUE(GenericPopup::instance->ShowPopup(name, "Heading", "Text", false));
        EXPECT_TRUE(shown(h, panel));
        menutest::press(h, panel + "/Panel/BtnOk");
        EXPECT_FALSE(shown(h, panel));
    }
}

TEST(Registry, ANameWithoutAPopupOrThePlaceholderNameShowsNothing) {
    engine::testing::Harness h(adstest::options());
    load(h);
    // An unknown name, the placeholder's name although it has a panel, and the panel's object name
    // where the popup is called "reward": the lookup is by popupName and minds the case.
    for (const char* name : {"nope", "null", "Reward"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(show(name));
        EXPECT_TRUE(
            adstest::hasLine(LogLevel::Error, std::string("popup ") + name + " not available."));
    }
    EXPECT_FALSE(shown(h, "Registry/Placeholder"));
    EXPECT_FALSE(shown(h, kReward));
}

TEST(Registry, EachAutoClosingShowingHidesThreeSecondsAfterItself) {
    engine::testing::Harness h(adstest::options());
    load(h);
    // Timeline: this showing closes at 3 s and the one at 1 s closes at 4 s. At 2.95 s the panel
    // is still up, at 3.05 s the first closer has hidden it.
    show("reward", true);
    h.runSeconds(1);
    show("reward", true);
    h.runSeconds(1.95);
    EXPECT_TRUE(shown(h, kReward));
    h.runSeconds(0.1);
    EXPECT_FALSE(shown(h, kReward)) << "the first closer, though the second showing was later";
    // Shown again at 3.05 s without a closer of its own, yet hidden at 4.05 s, because the closer
    // from the second showing was never cancelled.
    show("reward", false);
    h.runSeconds(1);
    EXPECT_FALSE(shown(h, kReward)) << "the second closer hides whatever happened meanwhile";
}

TEST(Registry, TheDecorationComesWithTheFirstShowingOnlyAndLastsOneSecond) {
    engine::testing::Harness h(adstest::options());
    load(h);
    show("reward");
    EXPECT_TRUE(shown(h, kSparkles));
    h.runSeconds(0.95);
    EXPECT_TRUE(shown(h, kSparkles));
    h.runSeconds(0.1);
    // A null result means the object is gone, not just inactive; shown() would be false in both
    // cases.
    EXPECT_EQ(h.find(kSparkles), nullptr);
    menutest::press(h, "Registry/Reward/Ok");
    // The second showing meets a decoration that no longer exists. It must still succeed, and the
    // 1.1 s run passes the moment at which another removal would fall due.
    EXPECT_TRUE(show("reward"));
    h.runSeconds(1.1);
    EXPECT_TRUE(shown(h, kReward));
    for (const auto& l : h.logs())
        EXPECT_EQ(l.level, LogLevel::Info) << l.text;
}

TEST(Registry, TheSoundPlaysOnlyWhileSoundIsOne) {
    struct Case {
        int stored; // -1: absent
        int plays;
    };
    // The value 2 shows that the test is for exactly 1, not for anything but zero, and -1 leaves
    // the key unset so that the default counts as off.
    for (const Case c : {Case{-1, 0}, Case{0, 0}, Case{1, 1}, Case{2, 0}}) {
        SCOPED_TRACE(c.stored);
        // A new harness for each case keeps the sound count from adding up over the cases.
        engine::testing::Harness h(adstest::options());
        if (c.stored >= 0)
            engine::PlayerPrefs::setInt("Sound", c.stored);
        load(h);
        show("reward");
        EXPECT_EQ(adstest::soundCount(h, "Registry", "oneshot"), c.plays);
    }
}

TEST(Registry, RegistriesOutliveTheirSceneAndTheNewestIsTheInstance) {
    engine::testing::Harness h(adstest::options());
    load(h);
    // A plain pointer is enough here because the registry survives the scene change; the last
    // showing goes through it.
    GenericPopup* first = GenericPopup::instance.get();
    engine::SceneManager::loadScene("menu"); // the menu brings a registry of its own
    h.runFrames(2);
    ASSERT_TRUE(GenericPopup::instance);
    EXPECT_NE(GenericPopup::instance.get(), first);
    EXPECT_TRUE(GenericPopup::instance->ShowPopup("noVideo", "No video", "Try later.", true));
    EXPECT_TRUE(shown(h, "PopupRegistry/NoVideo"));
    EXPECT_TRUE(first->ShowPopup("reward", "Still here", "", false)) << "the older one works";
    // The panel is still found by its old path, so the objects below the registry were kept along
    // with it.
    EXPECT_TRUE(shown(h, kReward));
}

} // namespace
