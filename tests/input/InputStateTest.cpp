// The frame's input as game code reads it: mouse and key edges, touch phases, raw axes.
#include "engine/input/Input.hpp"
#include "engine/input/InputSystem.hpp"
#include "engine/testing/Harness.hpp"

#include <gtest/gtest.h>

using namespace engine;
using engine::testing::Harness;

namespace {

// Simulated events wait in a queue and take effect on the next frame, which is why the tests run a
// frame between a simulate call and the reads.
struct InputTest : ::testing::Test {
    Harness h;
    void SetUp() override { ASSERT_EQ(h.loadSceneText(R"({"objects": []})"), ""); }
};

TEST_F(InputTest, MouseButtonIsHeldOnItsPressFrameAndDownAndUpCanShareAFrame) {
    // Both events are queued before the single frame below, like a click shorter than a frame.
    Input::simulateMouseDown(0, {10, 20});
    Input::simulateMouseUp(0, {10, 20});
    h.runFrames(1);
    EXPECT_TRUE(Input::getMouseButtonDown(0));
    // Held is true although the release has arrived too, so code that only polls the held state
    // still sees a quick click.
    EXPECT_TRUE(Input::getMouseButton(0));
    EXPECT_TRUE(Input::getMouseButtonUp(0));
    EXPECT_EQ(Input::mousePosition(), glm::vec2(10, 20));
    h.runFrames(1);
    EXPECT_FALSE(Input::getMouseButtonDown(0));
    EXPECT_FALSE(Input::getMouseButton(0));
    EXPECT_FALSE(Input::getMouseButtonUp(0));
}

TEST_F(InputTest, MouseButtonEdgesLastOneFrameEach) {
    Input::simulateMouseDown(0, {5, 5});
    h.runFrames(1);
    EXPECT_TRUE(Input::getMouseButtonDown(0));
    EXPECT_TRUE(Input::getMouseButton(0));
    // No event arrives in this frame: the press edge ends by itself while the held state goes on.
    h.runFrames(1);
    EXPECT_FALSE(Input::getMouseButtonDown(0));
    EXPECT_TRUE(Input::getMouseButton(0));
    EXPECT_FALSE(Input::getMouseButtonUp(0));
    Input::simulateMouseUp(0, {6, 5});
    h.runFrames(1);
    EXPECT_TRUE(Input::getMouseButtonUp(0));
    // On a frame that has only the release, held is already false. It is true beside an up edge
    // only when the press came in the same frame.
    EXPECT_FALSE(Input::getMouseButton(0));
    // The other buttons were never touched.
    EXPECT_FALSE(Input::getMouseButton(1));
    EXPECT_FALSE(Input::getMouseButtonDown(2));
}

TEST_F(InputTest, TheMouseNeverCreatesTouches) {
    Input::simulateMouseDown(0, {100, 100});
    h.runFrames(1);
    // A move with the button down is a full drag, the case most like a finger, and still no touch
    // appears.
    Input::simulateMouseMove({150, 120});
    h.runFrames(1);
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_TRUE(Input::getMouseButton(0));
}

TEST_F(InputTest, TouchGoesThroughBeganStationaryMovedEndedAndThenLeaves) {
    // 7 is the device's id. Later events must use it to reach this touch, while game code sees
    // finger id 0.
    Input::simulateTouchDown(7, {100, 200});
    h.runFrames(1);
    ASSERT_EQ(Input::touchCount(), 1);
    Touch t = Input::getTouch(0);
    EXPECT_EQ(t.phase, TouchPhase::Began);
    EXPECT_EQ(t.position, glm::vec2(100, 200));
    EXPECT_EQ(t.deltaPosition, glm::vec2(0));
    EXPECT_EQ(t.fingerId, 0); // small ids, whatever the device calls the finger

    // A frame without events turns Began into Stationary, so Began lasts one frame.
    h.runFrames(1);
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Stationary);

    Input::simulateTouchMove(7, {110, 195});
    h.runFrames(1);
    // getTouch was stored by value in t, so it has to be read again after each frame.
    t = Input::getTouch(0);
    EXPECT_EQ(t.phase, TouchPhase::Moved);
    EXPECT_EQ(t.deltaPosition, glm::vec2(10, -5));

    // The lift is 2 further right than the last move, and the ended touch must report this place,
    // not 110.
    Input::simulateTouchUp(7, {112, 195});
    h.runFrames(1);
    // An ended touch stays in the list for this one frame so that game code can see it; the next
    // frame drops it.
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(Input::getTouch(0).position, glm::vec2(112, 195));

    h.runFrames(1);
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, ATapWithinOneFrameIsSeenAsBeganThenEnded) {
    // A touch has a single phase per frame, so a press and release in the same frame cannot both
    // show at once as they do for the mouse. The end is held back to the next frame.
    Input::simulateTouchDown(1, {50, 50});
    Input::simulateTouchUp(1, {50, 50});
    h.runFrames(1);
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Began);
    h.runFrames(1);
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Ended);
    h.runFrames(1);
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, ACanceledTouchReportsCanceledNotEnded) {
    Input::simulateTouchDown(3, {10, 10});
    h.runFrames(1);
    // A cancel carries no position. It keeps the touch for one frame, as an end does, but with its
    // own phase so that a game need not take it for a tap.
    Input::simulateTouchCancel(3);
    h.runFrames(1);
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Canceled);
    h.runFrames(1);
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, TwoFingersKeepTheirOwnIdsAndOrder) {
    Input::simulateTouchDown(40, {1, 1});
    // The fingers land on different frames, so the first is already Stationary when the second
    // begins and the two phases can be told apart.
    h.runFrames(1);
    Input::simulateTouchDown(41, {2, 2});
    h.runFrames(1);
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::getTouch(0).fingerId, 0);
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Stationary);
    EXPECT_EQ(Input::getTouch(1).fingerId, 1);
    EXPECT_EQ(Input::getTouch(1).phase, TouchPhase::Began);
    // The first lifts; the second keeps id 1; a new finger takes the free id 0.
    Input::simulateTouchUp(40, {1, 1});
    // Two frames: the first shows the touch as Ended, the second drops it and frees id 0. After
    // only one, the id would still be in use.
    h.runFrames(2);
    Input::simulateTouchDown(42, {3, 3});
    h.runFrames(1);
    ASSERT_EQ(Input::touchCount(), 2);
    // The list is in order of arrival, not of id: the older touch has id 1 and comes first. An
    // index must not be used as a finger id.
    EXPECT_EQ(Input::getTouch(0).fingerId, 1);
    EXPECT_EQ(Input::getTouch(1).fingerId, 0);
    // Out of range gives a default touch.
    EXPECT_EQ(Input::getTouch(5).fingerId, 0);
    // A default touch has id 0 and position (0, 0), which a real touch may have too, so touchCount
    // is what tells them apart.
    EXPECT_EQ(Input::getTouch(-1).position, glm::vec2(0));
}

TEST_F(InputTest, KeysReportDownHeldAndUp) {
    Input::simulateKeyDown(KeyCode::Space);
    Input::simulateKeyUp(KeyCode::Space);
    h.runFrames(1);
    EXPECT_TRUE(Input::getKeyDown(KeyCode::Space));
    EXPECT_TRUE(Input::getKey(KeyCode::Space));
    EXPECT_TRUE(Input::getKeyUp(KeyCode::Space));
    // "Jump" is a named button bound to Space and follows the same edges as the key.
    EXPECT_TRUE(Input::getButtonDown("Jump"));
    h.runFrames(1);
    EXPECT_FALSE(Input::getKey(KeyCode::Space));
    EXPECT_FALSE(Input::anyKey());

    Input::simulateKeyDown(KeyCode::LeftShift);
    // The second frame lets the press edge pass, leaving only the held state to check.
    h.runFrames(2);
    EXPECT_TRUE(Input::getKey(KeyCode::LeftShift));
    EXPECT_FALSE(Input::getKeyDown(KeyCode::LeftShift));
    EXPECT_TRUE(Input::getButton("Run"));
    EXPECT_TRUE(Input::anyKey());
    EXPECT_FALSE(Input::anyKeyDown());
}

// Escape and the pad's start button ask for a pause.
TEST_F(InputTest, ThePauseButtonIsEscapeOrThePadsStart) {
    for (KeyCode key : {KeyCode::Escape, KeyCode::JoystickButton7}) {
        SCOPED_TRACE(int(key));
        Input::simulateKeyDown(key);
        h.runFrames(1);
        EXPECT_TRUE(Input::getButtonDown("Pause"));
        // Released before the next round, so the second key makes a press edge of its own with
        // nothing else held.
        Input::simulateKeyUp(key);
        h.runFrames(1);
        EXPECT_TRUE(Input::getButtonUp("Pause"));
    }
    // Asking for an unknown button logs an error with its name, so a silent log shows that "Pause"
    // is defined.
    EXPECT_FALSE(h.logged(LogLevel::Error, "Pause"));
}

TEST_F(InputTest, AxesAreRawAndTheLargestSourceWins) {
    struct Case {
        std::vector<KeyCode> keys;
        glm::vec2 stick;
        float horizontal, vertical;
    };
    // Opposite keys cancel to 0. Where a key and the stick disagree, the larger magnitude wins: D
    // gives 1 against -0.8, so the result is 1 and not the sum 0.2. Each axis decides alone, so
    // the same case takes 0.3 from the stick vertically.
    const Case cases[] = {
        {{}, {0, 0}, 0, 0},
        {{KeyCode::RightArrow}, {0, 0}, 1, 0},
        {{KeyCode::A}, {0, 0}, -1, 0},
        {{KeyCode::LeftArrow, KeyCode::RightArrow}, {0, 0}, 0, 0},
        {{KeyCode::W}, {0, 0}, 0, 1},
        {{KeyCode::DownArrow, KeyCode::D}, {0, 0}, 1, -1},
        {{}, {0.25f, -0.5f}, 0.25f, -0.5f},
        {{KeyCode::D}, {-0.8f, 0.3f}, 1, 0.3f},
        {{KeyCode::JoystickButton10}, {0, 0}, 0, 1}, // the pad's d-pad
    };
    for (const Case& c : cases) {
        for (KeyCode k : c.keys)
            Input::simulateKeyDown(k);
        Input::simulateStick(c.stick);
        h.runFrames(1);
        // One frame after the press the axis has its full value; there is no easing towards it.
        EXPECT_FLOAT_EQ(Input::getAxis("Horizontal"), c.horizontal);
        EXPECT_FLOAT_EQ(Input::getAxis("Vertical"), c.vertical);
        // Keys and stick are let go after each case, or they would add to the next one's result.
        // The check at the end of the round confirms it for the horizontal axis.
        for (KeyCode k : c.keys)
            Input::simulateKeyUp(k);
        Input::simulateStick({0, 0});
        h.runFrames(1);
        EXPECT_FLOAT_EQ(Input::getAxis("Horizontal"), 0);
    }
}

TEST_F(InputTest, VirtualAxisFeedsTheAxisUntilReleased) {
    // Works at once, without a frame, and is not cleared by later frames: the setter has to put it
    // back to 0 itself.
    Input::setVirtualAxis("Horizontal", -0.6f);
    EXPECT_FLOAT_EQ(Input::getAxis("Horizontal"), -0.6f);
    h.runFrames(3);
    EXPECT_FLOAT_EQ(Input::getAxis("Horizontal"), -0.6f);
    Input::setVirtualAxis("Horizontal", 0);
    EXPECT_FLOAT_EQ(Input::getAxis("Horizontal"), 0);
}

TEST_F(InputTest, AnUnknownAxisGivesZeroAndLogsOnce) {
    EXPECT_EQ(Input::getAxis("Sideways"), 0);
    // The second request gives the same 0 but no second error, so code that asks every frame does
    // not flood the log.
    EXPECT_EQ(Input::getAxis("Sideways"), 0);
    int errors = 0;
    for (const auto& l : h.logs())
        if (l.level == LogLevel::Error && l.text.find("Sideways") != std::string::npos)
            ++errors;
    EXPECT_EQ(errors, 1);
    EXPECT_FALSE(Input::getButton("Fly"));
    EXPECT_TRUE(h.logged(LogLevel::Error, "Fly"));
}

TEST_F(InputTest, BlockedInputHidesPressesButNotThePointer) {
    Input::simulateKeyDown(KeyCode::RightArrow);
    Input::simulateTouchDown(0, {5, 5});
    Input::simulateMouseDown(0, {30, 40});
    h.runFrames(1);
    // Takes effect immediately; no frame runs between this and the reads below.
    Input::setBlocked(true);
    EXPECT_FALSE(Input::getKey(KeyCode::RightArrow));
    EXPECT_EQ(Input::getAxis("Horizontal"), 0);
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_FALSE(Input::getMouseButton(0));
    EXPECT_EQ(Input::mousePosition(), glm::vec2(30, 40));
    Input::setBlocked(false);
    // Blocking hides the state without clearing it: the key and the touch are back with no new
    // press.
    EXPECT_TRUE(Input::getKey(KeyCode::RightArrow));
    EXPECT_EQ(Input::touchCount(), 1);
}

// Feeds an InputState directly, with no harness or scene: beginFrame applies a queue of events and
// the getters read the result.
TEST(InputStateTest, LosingFocusReleasesEverythingHeld) {
    InputState s;
    std::vector<InputEvent> q;
    InputEvent e;
    e.kind = InputEvent::Kind::KeyDown;
    e.key = KeyCode::W;
    q.push_back(e);
    // The same event is used again, so it still carries key W. The kind decides which fields
    // count, and a stick event reads only the value.
    e.kind = InputEvent::Kind::Stick;
    e.value = {0.5f, 0.5f};
    q.push_back(e);
    s.beginFrame(q);
    EXPECT_TRUE(s.key(KeyCode::W));
    // Only the kind is given; the other fields keep their defaults. No release of W or of the
    // stick is queued, so letting go is left to this one event.
    q.push_back({InputEvent::Kind::FocusLost});
    s.beginFrame(q);
    EXPECT_FALSE(s.key(KeyCode::W));
    // The forced release shows as an ordinary up edge, so code waiting for the key to lift is not
    // left hanging.
    EXPECT_TRUE(s.keyUp(KeyCode::W));
    EXPECT_EQ(s.stick(), glm::vec2(0));
}

} // namespace
