// The character selection screen on the real menu scene: opened by the menu's CHARACTERS
// button, the controls of each state and the moves between them, unlock videos raising the
// front character's counter, selection, the caption and the arrow keys.
#include "MenuTestScenes.hpp"

#include "game/frontend/CardDeckInterface.hpp"
#include "game/frontend/Sample.hpp"

#include "engine/input/Input.hpp"
#include "engine/platform/Screen.hpp"
#include "engine/render/Camera.hpp"
#include "engine/ui/Text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using engine::AdOutcome;
using engine::Input;
using engine::KeyCode;
using engine::PlayerPrefs;
using game::frontend::CardDeckInterface;
using game::frontend::Sample;
using menutest::press;
using menutest::shown;

// Plays the character selection screen as a user would, with button presses, simulated keys and
// stepped frames, then reads the result back from the visible controls, the texts and PlayerPrefs.
// Most tests store their video counts first, call open() to reach a resting deck, and use
// bringToFront() to choose the card under test. state() then turns the four controls' visibility
// into one value. The helpers share the engine h and the deck pointer, so the deck must be found
// before rest() or bringToFront() runs.
constexpr const char* kOpen = "Canvas/BtnCloth";
constexpr const char* kBack = "CharacterSelect/Canvas/BtnBack";
constexpr const char* kWatch = "CharacterSelect/Canvas/Controls/BtnWatch";
constexpr const char* kSelect = "CharacterSelect/Canvas/Controls/BtnSelect";
constexpr const char* kSelected = "CharacterSelect/Canvas/Controls/Selected";
constexpr const char* kBadge = "CharacterSelect/Canvas/Controls/Badge";
constexpr const char* kCount = "CharacterSelect/Canvas/Controls/Badge/Count";
constexpr const char* kCaption = "CharacterSelect/Canvas/Caption";

// What the screen shows for the character in front.
enum class State { Locked, Unlocked, Chosen };

class SelectionScreen : public testing::Test {
protected:
    // Into the menu (through the start scene, so an AdsManager serves videos), past the
    // tutorial so the CHARACTERS button shows; then opens the screen and lets it settle.
    void open(bool throughStart = true) {
        PlayerPrefs::setInt("tutorial", 1);
        if (throughStart)
            menutest::enterMenuThroughStart(h);
        else
            menutest::enterMenuDirectly(h);
        press(h, kOpen);
        ASSERT_TRUE(Sample::instance);
        deck = h.component<CardDeckInterface>("CharacterSelect/Deck");
        ASSERT_NE(deck, nullptr);
        rest();
    }
    // Runs until the carousel's intro is over and a card rests in front.
    void rest() {
        ASSERT_TRUE(h.runUntil(
            [this] { return !deck->isAnimating && deck->offsett == float(deck->index); }, 5));
        h.runFrames(1);
    }
    void bringToFront(int character) {
        deck->SetCurrentIndex(character);
        rest();
        ASSERT_EQ(Sample::instance->currentCardFront, character);
    }
    [[nodiscard]] State state() const {
        const bool watch = shown(h, kWatch), select = shown(h, kSelect),
                   selected = shown(h, kSelected), badge = shown(h, kBadge);
        if (watch && badge && !select && !selected)
            return State::Locked;
        if (select && !watch && !badge && !selected)
            return State::Unlocked;
        EXPECT_TRUE(selected && !watch && !badge && !select)
            << "watch " << watch << " select " << select << " selected " << selected << " badge "
            << badge;
        return State::Chosen;
    }
    [[nodiscard]] std::string badge() const { return h.component<engine::Text>(kCount)->text(); }
    [[nodiscard]] std::string caption() const {
        return h.component<engine::Text>(kCaption)->text();
    }
    // Drags the mouse from the middle of the screen by `worldX` at the card depth and lets
    // go there, a frame apiece.
    void drag(float worldX) {
        const engine::Camera* camera = engine::Camera::main();
        const glm::vec2 from(engine::Screen::width() / 2.0f, engine::Screen::height() / 2.0f);
        const glm::vec3 at =
            camera->screenToWorldPoint({from, CardDeckInterface::CAMERA_TO_CARD_DISTANCE});
        const glm::vec2 to(camera->worldToScreenPoint(at + glm::vec3(worldX, 0, 0)));
        Input::simulateMouseMove(from);
        Input::simulateMouseDown(0, from);
        h.runFrames(1);
        Input::simulateMouseMove(to);
        h.runFrames(1);
        Input::simulateMouseUp(0, to);
        h.runFrames(1);
    }
    // Presses the watch button and lets the scripted video play to its end.
    void watchToTheEnd() {
        press(h, kWatch);
        h.runSeconds(6);
    }

    engine::testing::Harness h{adstest::options()};
    // Null until open() or the test itself looks the deck up; rest() and bringToFront()
    // dereference it unchecked.
    CardDeckInterface* deck = nullptr;
};

TEST_F(SelectionScreen, CharactersAndShopOpenTheScreenOverTheMenuAndBackCloses) {
    PlayerPrefs::setInt("tutorial", 1);
    menutest::enterMenuDirectly(h);
    // The characters are what the shop sells (for videos), so both buttons lead there.
    for (const char* open : {kOpen, "Canvas/BtnCloth2"}) {
        SCOPED_TRACE(open);
        // The second round starts from whatever Back left behind in the first, so this line also
        // proves that the screen can be closed and opened again.
        EXPECT_FALSE(shown(h, "CharacterSelect"));
        press(h, open);
        EXPECT_TRUE(shown(h, "CharacterSelect"));
        EXPECT_FALSE(shown(h, "Canvas"));
        EXPECT_FALSE(shown(h, "Characters/Character0")) << "the stage model gives way to the cards";
        press(h, kBack);
        EXPECT_FALSE(shown(h, "CharacterSelect"));
        EXPECT_TRUE(shown(h, "Canvas"));
        EXPECT_TRUE(shown(h, "Characters/Character0"));
    }
}

TEST_F(SelectionScreen, FreshStoreChoosesCharacterZeroAndCountsItsVideo) {
    PlayerPrefs::setInt("tutorial", 1);
    menutest::enterMenuThroughStart(h);
    ASSERT_FALSE(PlayerPrefs::hasKey("skinNum"));
    press(h, kOpen);
    // During the intro the caption keeps the scene's prefix.
    EXPECT_EQ(h.component<engine::Text>(kCaption)->text(), "Meet ");
    deck = h.component<CardDeckInterface>("CharacterSelect/Deck");
    rest();
    // The default of -1 tells a stored 0 from a missing key. The key was absent before the screen
    // opened, so opening it must have written the 0.
    EXPECT_EQ(PlayerPrefs::getInt("skinNum", -1), 0);
    EXPECT_EQ(PlayerPrefs::getInt("skinAds0"), 1);
    EXPECT_EQ(Sample::instance->currentCardFront, 0);
    EXPECT_EQ(state(), State::Chosen);
    EXPECT_EQ(h.component<engine::Text>(kCaption)->text(), "Meet Blaze, the red rocket");
    EXPECT_TRUE(adstest::hasLine(engine::LogLevel::Info, "0")) << "the front number is logged";
    for (const auto& l : h.logs())
        EXPECT_EQ(l.level, engine::LogLevel::Info) << l.text;
}

TEST_F(SelectionScreen, EachFinishedUnlockVideoCountsDownUntilTheCharacterUnlocks) {
    PlayerPrefs::setInt("skinAds3", 1); // needs 3
    open();
    bringToFront(3);
    EXPECT_EQ(state(), State::Locked);
    // The badge shows the videos still to watch: 3 needed less 1 counted is 2. The first video
    // below raises the counter to 2 and leaves 1; the second raises it to 3, and the badge gives
    // way to the select button.
    EXPECT_EQ(badge(), "2");
    EXPECT_EQ(h.component<engine::Text>(kCaption)->text(), "Meet Sunny, all smiles and speed");

    watchToTheEnd();
    EXPECT_EQ(PlayerPrefs::getString("unlockKey"), "skinAds3");
    EXPECT_EQ(PlayerPrefs::getInt("skinAds3"), 2);
    EXPECT_EQ(state(), State::Locked);
    EXPECT_EQ(badge(), "1");

    watchToTheEnd();
    EXPECT_EQ(PlayerPrefs::getInt("skinAds3"), 3);
    EXPECT_EQ(state(), State::Unlocked);
    // Only the front character's counter moved.
    EXPECT_EQ(PlayerPrefs::getInt("skinAds0"), 1);
    EXPECT_EQ(PlayerPrefs::getInt("skinAds1"), 0);
    EXPECT_EQ(PlayerPrefs::getInt("skinAds2"), 0);
    EXPECT_EQ(PlayerPrefs::getInt("skinNum"), 0) << "unlocking does not select";
}

TEST_F(SelectionScreen, AVideoThatDoesNotFinishOrIsNotReadyChangesNothing) {
    for (AdOutcome outcome : {AdOutcome::None, AdOutcome::CloseEarly, AdOutcome::Fail}) {
        SCOPED_TRACE(static_cast<int>(outcome));
        // Each outcome gets its own engine. The steps of open() and bringToFront() are repeated by
        // hand because those helpers work on the fixture's h and deck.
        engine::testing::Harness local(adstest::options());
        PlayerPrefs::setInt("tutorial", 1);
        menutest::enterMenuThroughStart(local);
        adstest::service().setOutcome(outcome);
        press(local, kOpen);
        auto* d = local.component<CardDeckInterface>("CharacterSelect/Deck");
        ASSERT_TRUE(
            local.runUntil([d] { return !d->isAnimating && d->offsett == float(d->index); }, 5));
        d->SetCurrentIndex(1);
        ASSERT_TRUE(local.runUntil([d] { return d->offsett == float(d->index); }, 5));
        local.runFrames(1);
        press(local, kWatch);
        local.runSeconds(6);
        EXPECT_EQ(PlayerPrefs::getInt("skinAds1"), 0);
        EXPECT_TRUE(shown(local, kWatch));
        EXPECT_EQ(local.component<engine::Text>(kCount)->text(), "1");
        // The missing key is checked for None alone; for the other two outcomes the test says
        // nothing about it.
        if (outcome == AdOutcome::None) {
            EXPECT_FALSE(PlayerPrefs::hasKey("unlockKey")) << "nothing is asked for";
        }
    }
}

TEST_F(SelectionScreen, SelectingSwapsTheMenuModelAndMovingOnShowsSelectAgain) {
    PlayerPrefs::setInt("skinAds2", 2); // needs 2: unlocked
    open();
    bringToFront(2);
    EXPECT_EQ(state(), State::Unlocked);
    press(h, kSelect);
    EXPECT_EQ(state(), State::Chosen);
    EXPECT_EQ(PlayerPrefs::getInt("skinNum"), 2);
    press(h, kBack);
    EXPECT_FALSE(shown(h, "Characters/Character0"));
    EXPECT_TRUE(shown(h, "Characters/Character2"));

    press(h, kOpen);
    // The deck pointer from open() is used again here, so this relies on the same deck object
    // surviving Back and the second opening.
    rest();
    bringToFront(0);
    EXPECT_EQ(state(), State::Unlocked) << "the first character is free but no longer chosen";
    bringToFront(2);
    EXPECT_EQ(state(), State::Chosen);
}

// A drag past either end stops the deck on the end card without a glide, so no arrival
// is reported; the screen still shows and selects that card.
TEST_F(SelectionScreen, ADragToEitherEndShowsAndSelectsTheCardInFront) {
    struct Case {
        int from;    // the character resting in front before the drag
        float by;    // world units at the card depth; far past the end
        int front;   // the end character the drag leaves in front
        State state; // what it shows
        std::string caption;
        std::string badge; // for a locked one: videos still needed
    };
    PlayerPrefs::setInt("skinAds1", 1);
    PlayerPrefs::setInt("skinAds2", 2);
    open();
    for (const Case& c : {Case{1, -5, 3, State::Locked, "Meet Sunny, all smiles and speed", "3"},
                          Case{2, 5, 0, State::Chosen, "Meet Blaze, the red rocket", ""}}) {
        SCOPED_TRACE(c.front);
        bringToFront(c.from);
        drag(c.by);
        h.runFrames(2);
        ASSERT_EQ(deck->GetCurrentIndex(), c.front);
        ASSERT_EQ(deck->offsett, float(deck->index)) << "at rest on the end card";
        EXPECT_EQ(Sample::instance->currentCardFront, c.front);
        EXPECT_EQ(state(), c.state);
        EXPECT_EQ(caption(), c.caption);
        if (c.state == State::Locked) {
            EXPECT_EQ(badge(), c.badge);
        }
    }

    // Unlocked at the far end, and selected from there.
    PlayerPrefs::setInt("skinAds3", 3);
    bringToFront(1);
    drag(-5);
    h.runFrames(2);
    ASSERT_EQ(state(), State::Unlocked);
    press(h, kSelect);
    EXPECT_EQ(PlayerPrefs::getInt("skinNum"), 3);
    EXPECT_EQ(state(), State::Chosen);
}

TEST_F(SelectionScreen, ArrowsReleasedTogetherStepBackThenForward) {
    PlayerPrefs::setInt("skinAds1", 1);
    open(false);
    struct Case {
        int from, to;
    };
    // Both cases end at 1, by different paths. From 1, left goes to 0 and right returns to 1. From
    // 0, left has nowhere to go and right moves to 1; in the opposite order the deck would end at
    // 0, so this case pins the order down.
    for (const Case c : {Case{1, 1}, Case{0, 1}}) {
        SCOPED_TRACE(c.from);
        bringToFront(c.from);
        Input::simulateKeyDown(KeyCode::LeftArrow);
        Input::simulateKeyDown(KeyCode::RightArrow);
        h.runFrames(1);
        Input::simulateKeyUp(KeyCode::LeftArrow);
        Input::simulateKeyUp(KeyCode::RightArrow);
        h.runFrames(1);
        EXPECT_EQ(deck->GetCurrentIndex(), c.to);
    }
    // One at a time they walk the row.
    Input::simulateKeyDown(KeyCode::RightArrow);
    h.runFrames(1);
    Input::simulateKeyUp(KeyCode::RightArrow);
    h.runFrames(1);
    // The last case above left the deck at 1, so a single step right gives 2.
    EXPECT_EQ(deck->GetCurrentIndex(), 2);
}

} // namespace
