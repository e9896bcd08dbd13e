// The named popup registry: hidden at creation and closed by its OK button, shown by name
// with its texts, closers that count from each showing, a decoration that lives one second,
// its sound only while "Sound" is 1, a notice that lacks the chest its text names, and
// registries that outlive their scene until a newer one has come and their work is done.
#include "MenuTestScenes.hpp"

#include "game/frontend/GenericPopup.hpp"
#include "game/frontend/PopupNotice.hpp"

#include "engine/ui/Text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using engine::LogLevel;
using game::frontend::GenericPopup;
using game::frontend::Popup;
using menutest::shown;

// The object is "Reward" but its popup is registered as "reward"; paths take the first spelling,
// ShowPopup the second.
constexpr const char* kReward = "Registry/Reward";
constexpr const char* kSparkles = "Registry/Reward/Sparkles";

// The order of the popups matters, as a test below indexes them: 0 is the placeholder, 1 "reward",
// 2 "plain". The panels are active in the text, so finding them hidden shows the registry's work,
// while Sparkles starts inactive, so seeing it shows that a showing switched it on. The audio
// source sits on Registry itself, which is why sounds are counted under that name.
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

// Goes to whichever registry is the instance at the time of the call. Tests that hold an older
// registry must call ShowPopup on their own reference instead.
bool show(const char* name, bool autoClose = false) {
    return GenericPopup::instance->ShowPopup(name, "Well done", "You got 100 cash.", autoClose);
}

TEST(Registry, PanelsStartHiddenAShowingFillsTheTextsAndOkCloses) {
    engine::testing::Harness h(adstest::options());
    load(h);
    for (const char* p : {"Registry/Placeholder", kReward, "Registry/Plain"})
        EXPECT_FALSE(shown(h, p)) << p;
    EXPECT_TRUE(show("reward"));
    EXPECT_TRUE(shown(h, kReward));
    EXPECT_EQ(h.component<engine::Text>("Registry/Reward/Heading")->text(), "Well done");
    EXPECT_EQ(h.component<engine::Text>("Registry/Reward/Description")->text(),
              "You got 100 cash.");
    // The scene text gives this button no action of its own; it closes the panel only because the
    // entry names it as btn_ok.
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
        // The std::string makes this a comparison of text; two plain char pointers would be
        // compared by address.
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
    // "nope" has no entry, "null" has an entry and a panel but is refused all the same, and
    // "Reward" differs from "reward" in case only, so names must match exactly. Each refusal
    // returns false and logs an error with the name.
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
    // The first showing, at 0 s, closes at 3 s; the second, at 1 s, closes at 4 s. The checks fall
    // at 2.95 s (open) and 3.05 s (closed). The third showing, at 3.05 s, sets no closer, yet the
    // panel is hidden by 4.05 s because the second closer was never cancelled.
    show("reward", true);
    h.runSeconds(1);
    show("reward", true);
    h.runSeconds(1.95);
    EXPECT_TRUE(shown(h, kReward));
    h.runSeconds(0.1);
    EXPECT_FALSE(shown(h, kReward)) << "the first closer, though the second showing was later";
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
    // find also returns inactive objects, so a null result means that the decoration was
    // destroyed, not just hidden. The checks fall at 0.95 s and 1.05 s, either side of its one
    // second.
    EXPECT_EQ(h.find(kSparkles), nullptr);
    menutest::press(h, "Registry/Reward/Ok");
    // The entry's decoration no longer exists at this second showing. The panel must still open,
    // and the log check below shows that the missing object is passed over without a warning or an
    // error.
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
    // The 2 shows that the setting is compared with 1 and not just taken as non-zero; an absent
    // key counts as off.
    for (const Case c : {Case{-1, 0}, Case{0, 0}, Case{1, 1}, Case{2, 0}}) {
        SCOPED_TRACE(c.stored);
        engine::testing::Harness h(adstest::options());
        // Stored before the scene loads, so the value is in place whether it is read on waking or
        // on showing.
        if (c.stored >= 0)
            engine::PlayerPrefs::setInt("Sound", c.stored);
        load(h);
        show("reward");
        EXPECT_EQ(adstest::soundCount(h, "Registry", "oneshot"), c.plays);
    }
}

// A notice that names the chest's amount without a chest to read it from says so and
// shows its text as it stands.
TEST(Registry, ANoticeWithoutItsChestShowsItsTextAsItStands) {
    engine::testing::Harness h(adstest::options());
    // A smaller scene than load() builds: no object here holds a chest, so {rewardCash} cannot be
    // filled in. The notice reaches the registry through its popupName, and the popup needs no
    // heading or button to show.
    ASSERT_EQ(h.loadSceneText(R"({ "objects": [
          { "name": "Registry", "components": [
              { "type": "frontend.GenericPopup", "popups": [
                  { "popupName": "reward", "panel": "Registry/Reward",
                    "description": "Registry/Reward/Description" } ] } ],
            "children": [ { "name": "Reward", "children": [
                { "name": "Description", "components": [ { "type": "Text" } ] } ] } ] },
          { "name": "Notice", "components": [ { "type": "frontend.PopupNotice",
              "popupName": "reward", "description": "{rewardCash} cash added." } ] } ] })"),
              "");
    h.component<game::frontend::PopupNotice>("Notice")->Show();
    EXPECT_TRUE(shown(h, kReward));
    EXPECT_EQ(h.component<engine::Text>("Registry/Reward/Description")->text(),
              "{rewardCash} cash added.");
    EXPECT_TRUE(h.logged(LogLevel::Error, "has no chest to take the amount from"));
}

// Counts the older registries too, so a 1 means that they are gone and not merely replaced as the
// instance.
std::size_t registries() {
    return engine::findObjectsOfType<GenericPopup>(true).size();
}

TEST(Registry, RegistriesOutliveTheirSceneAndTheNewestIsTheInstance) {
    engine::testing::Harness h(adstest::options());
    load(h);
    // Held here because the instance moves to the menu's registry on the load below. A Ref turns
    // false once its object is destroyed, which is how the test sees the older registry go.
    const engine::Ref<GenericPopup> first = GenericPopup::instance;
    const engine::Ref<engine::GameObject> firstReward = first->popups[1].panel;
    EXPECT_TRUE(show("reward", true));       // closes itself 3 s later
    engine::SceneManager::loadScene("menu"); // the menu brings a registry of its own
    h.runFrames(2);
    ASSERT_TRUE(GenericPopup::instance);
    EXPECT_NE(GenericPopup::instance, first);
    EXPECT_TRUE(GenericPopup::instance->ShowPopup("noVideo", "No video", "Try later.", true));
    EXPECT_TRUE(shown(h, "PopupRegistry/NoVideo"));
    ASSERT_TRUE(first) << "the older one stays while its timed close is pending";
    EXPECT_TRUE(firstReward->activeInHierarchy());
    EXPECT_TRUE(first->ShowPopup("plain", "Still here", "", false)) << "and still works";
    // The plain notice has no timed close, and a notice left open keeps an older registry alive.
    // It is closed here so that only the pending closer of "reward" decides when the registry
    // goes.
    first->BtnOkClick(first->popups[2].panel);
    // Two frames and 2.9 s make about 2.93 s since "reward" was shown, so its closer is still
    // pending; 0.15 s more brings about 3.08 s, past the 3 s mark.
    h.runSeconds(2.9);
    ASSERT_TRUE(first);
    EXPECT_TRUE(firstReward->activeInHierarchy());
    h.runSeconds(0.15);
    EXPECT_FALSE(first) << "gone with its closer, panel and all";
    EXPECT_EQ(registries(), 1u);
}

// Every visit to the menu brings a registry; the ones before go, so a long session keeps
// one. The newest still brings its decoration with its first showing.
TEST(Registry, VisitsToTheMenuKeepOneRegistry) {
    engine::testing::Harness h(adstest::options());
    menutest::enterMenuDirectly(h);
    // The baseline with a single registry in place. Comparing the number of kept objects after
    // each visit also catches other objects left behind, which a count of registries alone would
    // miss.
    const std::size_t kept = h.engine().keptScene().objects().size();
    for (int visit = 1; visit <= 4; ++visit) {
        SCOPED_TRACE(visit);
        engine::Ref<GenericPopup> before = GenericPopup::instance;
        // The chest's notice: a timed close and a decoration, still pending as the menu goes.
        ASSERT_TRUE(before->ShowPopup("reward", "Chest opened!", "100 cash", true));
        // Loading the menu from the menu brings a second registry while the first still has its
        // closer pending. It must survive the two frames and be gone 3.05 s later, once that
        // closer has run.
        engine::SceneManager::loadScene("menu");
        h.runFrames(2);
        ASSERT_TRUE(before);
        h.runSeconds(3.05);
        EXPECT_FALSE(before);
        EXPECT_EQ(registries(), 1u);
        EXPECT_EQ(h.engine().keptScene().objects().size(), kept);
    }
    // Taken only after the loop, since each visit replaces the instance and destroys the registry
    // before it, and a reference into the old list would dangle. In the menu's registry "reward"
    // is the first entry.
    const Popup& reward = GenericPopup::instance->popups.front();
    ASSERT_TRUE(GenericPopup::instance->ShowPopup("reward", "Well done", "", true));
    ASSERT_FALSE(reward.additionalObjs.empty());
    ASSERT_TRUE(reward.additionalObjs.front());
    EXPECT_TRUE(reward.additionalObjs.front()->activeInHierarchy());
}

// A notice left open (no timed close) on the older registry stays until its OK button.
TEST(Registry, AnOlderRegistryWithANoticeOnShowGoesWhenItIsClosed) {
    engine::testing::Harness h(adstest::options());
    menutest::enterMenuDirectly(h);
    const engine::Ref<GenericPopup> first = GenericPopup::instance;
    ASSERT_TRUE(first->ShowPopup("noVideo", "No video", "Try later.", false));
    engine::SceneManager::loadScene("menu");
    // Longer than the 3 s of a timed close, so the registry is being kept by the open notice and
    // not by a closer that has yet to run.
    h.runSeconds(5);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->popups[1].panel->activeInHierarchy());
    // Pressed through the older registry's own entry, because the new menu's registry has a button
    // at the same path. Entry 1 of the menu's registry is "noVideo"; closing it removes the last
    // reason to keep the registry, which is gone within two frames.
    first->popups[1].btn_ok->press();
    h.runFrames(2);
    EXPECT_FALSE(first);
    EXPECT_EQ(registries(), 1u);
}

} // namespace
