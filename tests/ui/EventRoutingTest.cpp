// Pointer routing: the top-most shown element takes a press, clicks need a release over
// the pressed object, drags past the threshold take the press away, and every canvas
// (kept ones too) is served top-most first.
#include "UiTestSupport.hpp"

#include "engine/core/frame/SceneManager.hpp"
#include "engine/input/Input.hpp"
#include "engine/input/InputScript.hpp"
#include "engine/input/InputSystem.hpp"
#include "engine/platform/Screen.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/EventSystem.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/UiSystem.hpp"

#include <gtest/gtest.h>

using namespace engine;
using engine::testing::Harness;
using uitest::Receiver;

namespace {

// Two 400 x 200 buttons; B overlaps A's right half and comes later (on top).
std::string buttonsScene(const std::string& extra = "", const std::string& canvasExtra = "") {
    // The arguments are spliced into the JSON as raw text. `canvasExtra` lands inside the Canvas
    // component after its type, and `extra` lands after B in the canvas's children, so either must
    // begin with a comma to add an entry. `extra` may instead begin with "]}, {" to end this
    // canvas and open another top-level object. The closing "]}]}" then ends that object, so such
    // text must stop inside an open children array.
    return R"({"objects": [
      {"name": "EventSystem", "components": [{"type": "EventSystem"}]},
      {"name": "R", "components": [{"type": "uitest.Receiver"}]},
      {"name": "Canvas", "components": [{"type": "Canvas")" +
           canvasExtra + R"(}], "children": [
        {"name": "A", "components": [{"type": "RectTransform", "sizeDelta": [400, 200]},
          {"type": "Image"}, {"type": "Button", "onClick": [
            {"target": "R", "type": "uitest.Receiver", "call": "say", "arg": "A"}]}]},
        {"name": "B", "components": [{"type": "RectTransform", "sizeDelta": [400, 200],
           "anchoredPosition": [200, 0]},
          {"type": "Image"}, {"type": "Button", "onClick": [
            {"target": "R", "type": "uitest.Receiver", "call": "say", "arg": "B"}]}]})" +
           extra + R"(]}]})";
}

// Screen points (540 x 960, half scale): A spans x 170..370, B 270..470, y 430..530.
const glm::vec2 onlyA{200, 480}, overlap{320, 480}, onlyB{440, 480}, nowhere{20, 20};

// Each test gets its own Harness, so no scene, receiver or pointer state is carried over through
// it.
struct RoutingTest : ::testing::Test {
    Harness h;
    // The types must be registered before a scene is loaded, since the scenes name
    // "uitest.Receiver" and "uitest.DragPanel" in their text.
    void SetUp() override { uitest::registerTypes(); }
    // Looks the receiver up on each call rather than keeping a pointer, because a test may load a
    // second scene with a new "R". It dereferences the result unchecked, so a scene holding "R"
    // must be loaded first.
    Receiver& r() { return *h.component<Receiver>("R"); }
};

TEST_F(RoutingTest, ThePressGoesToTheTopMostElement) {
    ASSERT_EQ(h.loadSceneText(buttonsScene()), "");
    uitest::click(h, onlyA);
    // x 320 lies in both A (170..370) and B (270..470). B wins as the later sibling, and A must
    // not be called as well.
    uitest::click(h, overlap);
    uitest::click(h, onlyB);
    // A point outside both buttons adds no entry, so three calls are expected from four clicks.
    uitest::click(h, nowhere);
    EXPECT_EQ(r().calls, (std::vector<std::string>{"say A", "say B", "say B"}));
}

TEST_F(RoutingTest, ACoveringGraphicBlocksUnlessItLetsPressesThrough) {
    std::string cover = R"(,
        {"name": "Cover", "components": [{"type": "RectTransform", "sizeDelta": [2000, 2000]},
          {"type": "Image", "color": [0, 0, 0, 0.5]}]})";
    {
        // The cover's 2000 units are 1000 pixels at half scale, centred on the screen, so it hides
        // both buttons completely. It has no handler and is half transparent, yet it still takes
        // the press.
        ASSERT_EQ(h.loadSceneText(buttonsScene(cover)), "");
        uitest::click(h, onlyA);
        EXPECT_TRUE(r().calls.empty());
        // The pointer is over the interface even though nothing there is a control.
        Input::simulateMouseMove(onlyA);
        // The simulated move is only queued, so a frame has to run before the event system can
        // answer for the new position.
        h.runFrames(1);
        EXPECT_TRUE(EventSystem::current()->isPointerOverGameObject());
    }
    {
        // The scene is not reloaded between these blocks, so the calls add up from one to the
        // next.
        h.find("Canvas/Cover")->getComponent<Image>()->raycastTarget = false;
        uitest::click(h, onlyA);
        EXPECT_EQ(r().calls, std::vector<std::string>{"say A"});
    }
    {
        // Made a target again first, so that only hiding the cover can explain the click that
        // follows.
        h.find("Canvas/Cover")->getComponent<Image>()->raycastTarget = true;
        h.find("Canvas/Cover")->setActive(false); // hidden: no longer in the way
        uitest::click(h, onlyA);
        EXPECT_EQ(r().calls, (std::vector<std::string>{"say A", "say A"}));
    }
}

// The label's anchors run from 0 to 1 with no size delta, so it fills the button and is what the
// pointer meets first. It has no handler of its own, so the press has to climb to the parent.
TEST_F(RoutingTest, AChildWithoutAHandlerPassesThePressToItsButton) {
    std::string labelled = R"(,
        {"name": "C", "components": [{"type": "RectTransform", "sizeDelta": [200, 100],
           "anchoredPosition": [0, 400]}, {"type": "Image"},
           {"type": "Button", "onClick": [{"target": "R", "type": "uitest.Receiver", "call": "hit"}]}],
         "children": [{"name": "Label", "components": [{"type": "RectTransform",
           "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
           {"type": "Text", "text": "Go"}]}]})";
    ASSERT_EQ(h.loadSceneText(buttonsScene(labelled)), "");
    // C is 400 units above the centre, which is 200 pixels at half scale: 480 + 200 = 680.
    uitest::click(h, {270, 680});
    EXPECT_EQ(r().calls, std::vector<std::string>{"hit"});
}

TEST_F(RoutingTest, AClickNeedsTheReleaseOverThePressedObject) {
    ASSERT_EQ(h.loadSceneText(buttonsScene()), "");
    // Pressed on A, released on B: neither is clicked.
    Input::simulateMouseDown(0, onlyA);
    // A frame runs after each pointer event here so that the button's state can be checked in
    // between.
    h.runFrames(1);
    EXPECT_EQ(h.component<Button>("Canvas/A")->state(), Selectable::State::Pressed);
    Input::simulateMouseMove(onlyB);
    h.runFrames(1);
    // The button leaves the pressed look as soon as the pointer leaves it, while the mouse is
    // still held down.
    EXPECT_NE(h.component<Button>("Canvas/A")->state(), Selectable::State::Pressed);
    Input::simulateMouseUp(0, onlyB);
    h.runFrames(1);
    EXPECT_TRUE(r().calls.empty());
    // Pressed and released within one frame still clicks.
    Input::simulateMouseDown(0, onlyB);
    Input::simulateMouseUp(0, onlyB);
    // Both events are handled in this one frame, in the order they were sent. A router that looked
    // only at whether the button is down at the end of the frame would miss the click.
    h.runFrames(1);
    EXPECT_EQ(r().calls, std::vector<std::string>{"say B"});
}

TEST_F(RoutingTest, TouchesPressLikeTheMouse) {
    ASSERT_EQ(h.loadSceneText(buttonsScene()), "");
    Input::simulateTouchDown(5, onlyA);
    h.runFrames(1);
    Input::simulateTouchUp(5, onlyA);
    h.runFrames(1);
    // A canceled touch never clicks.
    Input::simulateTouchDown(6, onlyB);
    h.runFrames(1);
    Input::simulateTouchCancel(6);
    // The list below must hold A's click alone: the cancel ends touch 6 over B without counting as
    // a release there.
    h.runFrames(2);
    EXPECT_EQ(r().calls, std::vector<std::string>{"say A"});
}

TEST_F(RoutingTest, ADragPastTheThresholdTakesThePressFromTheButton) {
    // Buttons inside a panel that takes drags (a scroll view).
    ASSERT_EQ(h.loadSceneText(R"({"objects": [
      {"name": "EventSystem", "components": [{"type": "EventSystem", "pixelDragThreshold": 10}]},
      {"name": "R", "components": [{"type": "uitest.Receiver"}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Scroll", "components": [{"type": "RectTransform", "sizeDelta": [1000, 1000]},
          {"type": "Image"}, {"type": "uitest.DragPanel"}], "children": [
          {"name": "Item", "components": [{"type": "RectTransform", "sizeDelta": [400, 400]},
            {"type": "Image"}, {"type": "Button", "onClick": [
              {"target": "R", "type": "uitest.Receiver", "call": "hit"}]}]}]}]}]})"),
              "");
    auto& panel = *h.component<uitest::DragPanel>("Canvas/Scroll");
    // Moving 8 pixels stays a press: it clicks.
    uitest::dragMouse(h, {270, 480}, {278, 480});
    EXPECT_EQ(r().calls, std::vector<std::string>{"hit"});
    // 8 pixels are under the threshold of 10, so the panel hears nothing at all, not even a
    // beginning.
    EXPECT_TRUE(panel.events.empty());
    // Moving 30 pixels is a drag: the panel scrolls and the button is not clicked.
    uitest::dragMouse(h, {270, 480}, {300, 480});
    // Still the one call from the short move, since the list is not cleared between drags.
    EXPECT_EQ(r().calls.size(), 1u);
    // At least a begin, one event between and an end. This is an ASSERT because front() and back()
    // on an empty list would be undefined.
    ASSERT_GE(panel.events.size(), 3u);
    EXPECT_EQ(panel.events.front(), "begin");
    EXPECT_EQ(panel.events.back(), "end");
    // A larger threshold makes the same move a press again.
    EventSystem::current()->pixelDragThreshold = 40;
    // Emptied so that the last check sees only events from the move that follows. 30 pixels are
    // now under the threshold of 40, so the button gets its second click.
    panel.events.clear();
    uitest::dragMouse(h, {270, 480}, {300, 480});
    EXPECT_EQ(r().calls.size(), 2u);
    EXPECT_TRUE(panel.events.empty());
}

TEST_F(RoutingTest, WithoutAnEventSystemTheInterfaceIgnoresPointers) {
    std::string scene = buttonsScene();
    // 23 is the exact length of the text being replaced, braces included; another count would
    // break the JSON. The object keeps its name, but its component is now a Text.
    scene.replace(scene.find(R"({"type": "EventSystem"})"), 23, R"({"type": "Text"})");
    ASSERT_EQ(h.loadSceneText(scene), "");
    uitest::click(h, onlyA);
    EXPECT_TRUE(r().calls.empty());
    EXPECT_TRUE(h.logged(LogLevel::Warning, "no EventSystem"));
}

TEST_F(RoutingTest, HigherSortingOrderAndKeptCanvasesAreOnTop) {
    // A second canvas with a full-screen button: on top when its order is higher.
    std::string second =
        R"(]}, {"name": "Top", "components": [{"type": "Canvas", "sortingOrder": 5}],
       "children": [{"name": "All", "components": [{"type": "RectTransform",
         "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}, {"type": "Image"},
         {"type": "Button", "onClick": [{"target": "R", "type": "uitest.Receiver", "call": "say",
           "arg": "top"}]}]})";
    // The added text closes the first canvas, so "Top" becomes a second top-level object and not a
    // child of it.
    std::string scene = buttonsScene(second);
    ASSERT_EQ(h.loadSceneText(scene), "");
    uitest::click(h, onlyA);
    EXPECT_EQ(r().calls, std::vector<std::string>{"say top"});
    // Below the first canvas, although later in the file.
    h.component<Canvas>("Top")->sortingOrder = -1;
    // The order is changed on the live canvas without a reload, so routing has to use the current
    // value at the next press.
    uitest::click(h, onlyA);
    EXPECT_EQ(r().calls, (std::vector<std::string>{"say top", "say A"}));
}

TEST_F(RoutingTest, ACanvasBehindTheSceneTakesOnlyPressesNothingInFrontTakes) {
    // A full-screen button on a backdrop canvas whose order would otherwise put it on top.
    std::string back =
        R"(]}, {"name": "Back", "components": [{"type": "Canvas", "sortingOrder": 5,
         "behindScene": true}],
       "children": [{"name": "All", "components": [{"type": "RectTransform",
         "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}, {"type": "Image"},
         {"type": "Button", "onClick": [{"target": "R", "type": "uitest.Receiver", "call": "say",
           "arg": "back"}]}]})";
    ASSERT_EQ(h.loadSceneText(buttonsScene(back)), "");
    uitest::click(h, onlyA);
    uitest::click(h, onlyB);
    // No button of the front canvas is at this point, so the press falls through to the backdrop.
    // The two clicks before it show that order 5 does not lift a backdrop over the front canvas.
    uitest::click(h, nowhere);
    EXPECT_EQ(r().calls, (std::vector<std::string>{"say A", "say B", "say back"}));
    // Brought in front again, it takes them all.
    h.component<Canvas>("Back")->behindScene = false;
    // With the flag off, order 5 counts again and the full-screen button covers A.
    uitest::click(h, onlyA);
    EXPECT_EQ(r().calls, (std::vector<std::string>{"say A", "say B", "say back", "say back"}));
}

TEST_F(RoutingTest, AKeptCanvasStillTakesPressesAfterASceneLoad) {
    // The button calls a receiver on its own object, so the target is kept along with the popup
    // when the next scene replaces the rest.
    ASSERT_EQ(h.loadSceneText(R"({"objects": [
      {"name": "Popup", "components": [{"type": "Canvas"}, {"type": "EventSystem"}], "children": [
        {"name": "Close", "components": [{"type": "RectTransform", "sizeDelta": [200, 200]},
          {"type": "Image"}, {"type": "uitest.Receiver"},
          {"type": "Button", "onClick": [{"target": "Popup/Close", "type": "uitest.Receiver",
            "call": "say", "arg": "close"}]}]}]}]})"),
              "");
    // Must come before the second load, which would otherwise remove the popup with its scene.
    SceneManager::dontDestroyOnLoad(*h.find("Popup"));
    // The next scene has its own full-screen button under the popup.
    ASSERT_EQ(h.loadSceneText(buttonsScene(R"(,
        {"name": "Back", "components": [{"type": "RectTransform", "sizeDelta": [4000, 4000]},
          {"type": "Image"}, {"type": "Button", "onClick": [{"target": "R",
           "type": "uitest.Receiver", "call": "say", "arg": "back"}]}]})"),
                              "next"),
              "");
    h.runFrames(1);
    auto* popup = h.find("Popup/Close");
    ASSERT_NE(popup, nullptr);
    // The centre lies in both buttons: Close spans 100 pixels around it and Back covers the whole
    // screen. Exactly one call on Close and none on "R" shows that the press is delivered once.
    uitest::click(h, {270, 480});
    EXPECT_EQ(popup->getComponent<Receiver>()->calls, std::vector<std::string>{"say close"});
    EXPECT_TRUE(r().calls.empty());
    // Outside Close, so the kept canvas lets the press through to the new scene.
    uitest::click(h, {20, 20});
    EXPECT_EQ(r().calls, std::vector<std::string>{"say back"});
}

TEST_F(RoutingTest, AScriptedPressGoesThroughTheSameRouting) {
    std::string cover = R"(,
        {"name": "Cover", "components": [{"type": "RectTransform", "sizeDelta": [100, 100]},
          {"type": "Image"}]})";
    // The cover is 50 pixels wide around (270, 480), which is A's centre, while B's centre is at x
    // 370. A scripted press on A therefore lands on the cover and calls nothing.
    ASSERT_EQ(h.loadSceneText(buttonsScene(cover)), "");
    // A's centre is under the cover; B's is free.
    InputSystem::current()->playScript(InputScript::fromText(R"([
        {"at": 0.1, "press": "Canvas/A"},
        {"at": 0.2, "press": "Canvas/B", "pointer": "touch"},
        {"at": 0.3, "press": "Canvas/B", "hold": 0.5}])"));
    // Stops in the middle of the held press, which runs from 0.3 to 0.8 s. Only the touch has
    // clicked so far, and B still shows as pressed.
    h.runSeconds(0.5);
    EXPECT_EQ(r().calls, std::vector<std::string>{"say B"});
    EXPECT_EQ(h.component<Button>("Canvas/B")->state(), Selectable::State::Pressed);
    h.runSeconds(0.5);
    // The second call comes with the release at 0.8 s, not with the press.
    EXPECT_EQ(r().calls, (std::vector<std::string>{"say B", "say B"}));
}

TEST_F(RoutingTest, PressesLandWhereTheElementIsAtTheCurrentWindowSize) {
    ASSERT_EQ(h.loadSceneText(buttonsScene()), "");
    Screen::setSize(1080, 1920); // full scale: A spans x 340..740, y 860..1060
    uitest::click(h, onlyA);     // the old point is now outside
    // Inside A (340..740) and left of B, which starts at 540 + 200 - 200 = 540 at full scale.
    uitest::click(h, {400, 960});
    // Back to the size that the shared points above are worked out for.
    Screen::setSize(540, 960);
    EXPECT_EQ(r().calls, std::vector<std::string>{"say A"});
}

TEST_F(RoutingTest, AScriptedPressCanWaitForItsObjectToBeShown) {
    ASSERT_EQ(h.loadSceneText(buttonsScene()), "");
    h.find("Canvas/B")->setActive(false);
    InputSystem::current()->playScript(
        InputScript::fromText(R"([{"at": 0.1, "press": "Canvas/B", "within": 2}])"));
    // The press falls due at 0.1 s, but B is hidden, so it stays waiting instead of failing or
    // pressing what is there.
    h.runSeconds(0.5);
    EXPECT_TRUE(r().calls.empty());
    h.find("Canvas/B")->setActive(true);
    // B appears at 0.5 s, well within the allowed wait, and the whole click is done 0.1 s later.
    h.runSeconds(0.1);
    EXPECT_EQ(r().calls, std::vector<std::string>{"say B"});
}

TEST_F(RoutingTest, AThrowingListenerIsLoggedAndTheFrameGoesOn) {
    ASSERT_EQ(h.loadSceneText(buttonsScene()), "");
    h.component<Button>("Canvas/A")->onClick.addListener([] { throw std::runtime_error("bang"); });
    uitest::click(h, onlyA);
    EXPECT_EQ(r().calls, std::vector<std::string>{"say A"}); // the wired call ran first
    EXPECT_TRUE(h.logged(LogLevel::Error, "bang"));
    // A second click shows that routing still works after the exception, not just that the frame
    // ended.
    uitest::click(h, onlyB);
    EXPECT_EQ(r().calls, (std::vector<std::string>{"say A", "say B"}));
}

TEST_F(RoutingTest, AnotherEngineInTheProcessNeitherSeesNorTakesThisOnesInterface) {
    ASSERT_EQ(h.loadSceneText(buttonsScene()), "");
    {
        // While it lives, the second engine runs; it has an event system and no buttons.
        Harness other;
        ASSERT_EQ(other.loadSceneText(R"({"objects": [
          {"name": "EventSystem", "components": [{"type": "EventSystem"}]}]})"),
                  "");
        // While both engines live, current() gives the newer one's system, so the checks below
        // look at the second engine and must find nothing of the first.
        EXPECT_EQ(EventSystem::current(), other.component<EventSystem>("EventSystem"));
        EXPECT_TRUE(UiSystem::current()->canvases().empty());
        EXPECT_TRUE(UiSystem::current()->selectables().empty());
        // The point lies on A in the first engine, so a leak between the two would show up as a
        // call on its receiver.
        uitest::click(other, onlyA);
        EXPECT_TRUE(r().calls.empty());
    }
    // The inner scope has ended and destroyed the second engine, so current() must lead back to
    // the first, with A and B still listed as its two selectables.
    EXPECT_EQ(EventSystem::current(), h.component<EventSystem>("EventSystem"));
    EXPECT_EQ(UiSystem::current()->selectables().size(), 2u);
    uitest::click(h, onlyA);
    EXPECT_EQ(r().calls, std::vector<std::string>{"say A"});
}

} // namespace
