// The motion helpers' tweens on show (slide, unfold, spin) and what hiding does, the panel
// switch on a toggle, and the drag threshold scaled to the pixel density.
#include "../frontend/MenuTestScenes.hpp"

#include "game/ui/SimpleMove.hpp"
#include "game/ui/uiSCrollerAdjustment.hpp"

#include "engine/core/object/Transform.hpp"
#include "engine/services/Time.hpp"
#include "engine/tween/Tween.hpp"
#include "engine/ui/EventSystem.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Toggle.hpp"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

namespace {

using engine::LogLevel;

// The helper is the JSON text of one component, placed after the RectTransform. The panel starts
// inactive, so each test decides when the first showing happens. A failed ASSERT leaves only this
// function, not the calling test.
void loadPanel(engine::testing::Harness& h, const std::string& helper) {
    ASSERT_EQ(h.loadSceneText(R"({ "objects": [ { "name": "Canvas",
        "components": [ { "type": "Canvas" } ], "children": [
          { "name": "Panel", "active": false, "components": [
              { "type": "RectTransform", "anchoredPosition": [0, -1500], "sizeDelta": [900, 800] },
              )" + helper + R"( ] } ] } ] })"),
              "");
}

glm::vec2 anchored(const engine::testing::Harness& h) {
    return h.component<engine::RectTransform>("Canvas/Panel")->anchoredPosition();
}
engine::Transform& panel(const engine::testing::Harness& h) {
    return h.find("Canvas/Panel")->transform();
}
void setShown(engine::testing::Harness& h, bool shown) {
    h.find("Canvas/Panel")->setActive(shown);
}

TEST(Motion, SimpleMoveSlidesInOnEveryShowingFromWhereItWasCreated) {
    engine::testing::Harness h(adstest::options());
    loadPanel(h, R"({ "type": "ui.SimpleMove", "finalPosition": [0, 100, 0], "time": 0.5 })");
    // From -1500 to 100 is 1600 units in 0.5 s, or about 53 a frame, which makes the tolerance 80.
    const float frame = 1.5f * 1600 / 0.5f / 60; // the slide in a frame and a half
    setShown(h, true);
    h.runSeconds(0.25);
    // Half of 1600 added to -1500 gives -700; an eased slide could be elsewhere at this moment.
    EXPECT_NEAR(anchored(h).y, -700, frame) << "half way, linearly";
    // 0.55 s in all, past the end of the slide, so the final position can be compared exactly.
    h.runSeconds(0.3);
    EXPECT_EQ(anchored(h), glm::vec2(0, 100));
    setShown(h, false);
    h.runFrames(1);
    EXPECT_EQ(anchored(h), glm::vec2(0, -1500)) << "back at its start when hidden";
    setShown(h, true);
    h.runSeconds(0.25);
    EXPECT_NEAR(anchored(h).y, -700, frame) << "and slides from there again";
    // Still the position from creation after two showings. Were it read again at each showing, a
    // panel hidden in mid-slide could start from the wrong place.
    EXPECT_EQ(h.component<game::ui::SimpleMove>("Canvas/Panel")->startPosition.y, -1500);
}

TEST(Motion, SimpleScaleUnfoldsFromFlatEachShowingAndLoopsWhenAsked) {
    // Each case gets a harness of its own, so no tween or scale carries over from the other.
    for (const bool loop : {false, true}) {
        SCOPED_TRACE(loop);
        engine::testing::Harness h(adstest::options());
        loadPanel(h, R"({ "type": "ui.SimpleScale", "finalSize": [1, 1, 1], "time": 0.4,
                          "isLoop": )" +
                         std::string(loop ? "true" : "false") + " }");
        setShown(h, true);
        // Read before any frame runs, so the flat scale has to be set by the showing itself;
        // otherwise the panel could appear at full size for a frame.
        EXPECT_EQ(panel(h).localScale(), glm::vec3(1, 0, 1)) << "flat on showing";
        h.runSeconds(0.2);
        // A full unfolding in 0.4 s is about 0.042 a frame, so the tolerance is 0.0625.
        const float frame = 1.5f / 0.4f / 60; // the unfolding in a frame and a half
        EXPECT_NEAR(panel(h).localScale().y, 0.5f, frame);
        h.runSeconds(0.4); // 0.6 s: done, or folding back
        // Without a loop the scale stays at 1 once 0.4 s have passed. With one, 0.6 s is 0.2 s
        // into the second pass, half way again at 0.5.
        EXPECT_NEAR(panel(h).localScale().y, loop ? 0.5f : 1.0f, frame);
        // Only the looping tween is still alive by now; the single one has ended and must not
        // linger on the object.
        EXPECT_EQ(engine::Tween::isTweening(*h.find("Canvas/Panel")), loop);
        setShown(h, false);
        EXPECT_EQ(panel(h).localScale(), glm::vec3(1, 0, 1)) << "flat on hiding";
    }
}

TEST(Motion, SimpleRotateSpinsEvenlyAboutTheUpAxisWithoutEnd) {
    engine::testing::Harness h(adstest::options());
    loadPanel(h, R"({ "type": "ui.SimpleRotate" })"); // 360 degrees every 2 s
    setShown(h, true);
    for (const double at : {0.5, 2.5}) { // a quarter turn, and a quarter into the second
        // Runs up to an absolute scene time, so rounding in the first stretch does not add to the
        // second. At 2.5 s the panel has turned 450 degrees, which reads as 90 again.
        h.runSeconds(at - engine::Time::time());
        const glm::quat q = panel(h).localRotation();
        const float degrees = glm::degrees(glm::angle(q));
        // Within a frame and a half of linear, though the scene's easing says elastic.
        EXPECT_NEAR(degrees, 90, 4.5);
        // The absolute value accepts a spin in either direction about the axis.
        EXPECT_NEAR(std::abs(glm::axis(q).y), 1, 1e-3);
    }
    EXPECT_TRUE(engine::Tween::isTweening(*h.find("Canvas/Panel")));
}

// The menu's free-cash coin is hidden and shown again by every visit to the character
// screen; each showing spins it at its own pace, not on top of the spin before.
TEST(Motion, SimpleRotateSpinsAtOnePaceHoweverOftenItIsShown) {
    engine::testing::Harness h(adstest::options());
    // Set before the menu is entered, so that the button is there to press on the first visit.
    engine::PlayerPrefs::setInt("tutorial", 1); // the character screen's button shows
    menutest::enterMenuDirectly(h);
    const engine::Transform& coin = h.find("Canvas/BtnFreeCash/Coin")->transform();
    // Degrees turned in half a second; a turn takes 2.5 s, so 72.
    auto turned = [&] {
        // Multiplying the later rotation by the inverse of the earlier one leaves just the turn
        // made in this half second, whatever angle the coin had reached.
        const glm::quat before = coin.rotation();
        h.runSeconds(0.5);
        return glm::degrees(glm::angle(coin.rotation() * glm::inverse(before)));
    };
    EXPECT_NEAR(turned(), 72, 3);
    // Repeated visits would let leftover spins add up: two running together would turn the coin
    // 144 degrees instead of 72, far outside the tolerance of 3.
    for (int visit = 1; visit <= 3; ++visit) {
        SCOPED_TRACE(visit);
        menutest::press(h, "Canvas/BtnCloth");
        // Stops the test if the coin was never hidden, because the measurement after the return
        // would then prove nothing about showing it again.
        ASSERT_FALSE(menutest::shown(h, "Canvas/BtnFreeCash/Coin"));
        menutest::press(h, "CharacterSelect/Canvas/BtnBack");
        ASSERT_TRUE(menutest::shown(h, "Canvas/BtnFreeCash/Coin"));
        EXPECT_NEAR(turned(), 72, 3);
    }
}

TEST(Motion, SwitchPanelsShowsTheMenuWhileOnAndThePanelWhileOff) {
    engine::testing::Harness h(adstest::options());
    ASSERT_EQ(h.loadSceneText(R"({ "objects": [ { "name": "Menu" }, { "name": "Panel" },
        { "name": "Switch", "components": [ { "type": "Toggle" },
            { "type": "ui.SwitchPanels", "Menu": "Menu", "Panel": "Panel" } ] } ] })"),
              "");
    auto* toggle = h.component<engine::Toggle>("Switch");
    // Off comes first, so the second pass is a real change to on. No frame runs between setting
    // the toggle and the checks, so the panels must switch during the call.
    for (const bool on : {false, true}) {
        toggle->setIsOn(on);
        EXPECT_EQ(h.find("Menu")->activeSelf(), on);
        EXPECT_EQ(h.find("Panel")->activeSelf(), !on);
    }
}

TEST(Motion, DragThresholdFollowsThePixelDensityRoundedToEven) {
    struct Case {
        float reference, dpi;
        int pixels;
    };
    engine::testing::Harness h(adstest::options());
    ASSERT_EQ(h.loadSceneText(R"({ "objects": [ { "name": "EventSystem", "components": [
        { "type": "EventSystem" },
        { "type": "ui.uiSCrollerAdjustment", "eventSystem": "EventSystem" } ] } ] })"),
              "");
    auto* events = h.component<engine::EventSystem>("EventSystem");
    // The threshold is reference pixels times dpi over a reference dpi of 100: 8 * 160 / 100 =
    // 12.8, rounded to 13.
    EXPECT_EQ(events->pixelDragThreshold, 13) << "set at creation for 160 dpi (12.8)";
    auto* adjust = h.component<game::ui::uiSCrollerAdjustment>("EventSystem");
    // The last two cases fall exactly on a half: 5 * 50 / 100 = 2.5 goes down to 2, and 7 * 50 /
    // 100 = 3.5 goes up to 4. Rounding halves upward would give 3 for the first. A dpi of 0 is
    // accepted and gives 0.
    for (const Case c :
         {Case{8, 400, 32}, Case{8, 100, 8}, Case{8, 0, 0}, Case{5, 50, 2}, Case{7, 50, 4}}) {
        SCOPED_TRACE(c.dpi);
        adjust->referencePixelDrag = c.reference;
        adjust->UpdatePixelDrag(c.dpi);
        EXPECT_EQ(events->pixelDragThreshold, c.pixels);
    }
    adjust->referenceDPI = 0; // no sensible threshold: logged, left as it is
    adjust->UpdatePixelDrag(160);
    // The 4 is left over from the last case above, so this shows that the failed call did not
    // write to the event system.
    EXPECT_EQ(events->pixelDragThreshold, 4);
    EXPECT_TRUE(h.logged(LogLevel::Error, "cannot scale the drag threshold"));
}

TEST(Motion, DragThresholdWithoutAnEventSystemWarnsAndChangesNothing) {
    engine::testing::Harness h(adstest::options());
    ASSERT_EQ(h.loadSceneText(R"({ "objects": [
        { "name": "EventSystem", "components": [ { "type": "EventSystem" } ] },
        { "name": "Adjust", "components": [ { "type": "ui.uiSCrollerAdjustment" } ] } ] })"),
              "");
    // Logged during the load, as no frame has run. The scene does contain an EventSystem, but the
    // component uses only the one assigned to it and does not search for another.
    EXPECT_TRUE(adstest::hasLine(LogLevel::Warning,
                                 "Trying to set pixel drag for adapting to screen dpi, but there "
                                 "is no event system assigned to the script"));
    // The scene sets no threshold, so 10 is the event system's own default, untouched.
    EXPECT_EQ(h.component<engine::EventSystem>("EventSystem")->pixelDragThreshold, 10);
}

} // namespace
