// Buttons and toggles wired in scene files and by code: the calls, their arguments,
// their order and the moment in the frame they run.
#include "UiTestSupport.hpp"

#include "engine/core/object/Reflection.hpp"
#include "engine/input/Input.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Toggle.hpp"

#include <gtest/gtest.h>

using namespace engine;
using engine::testing::Harness;
using uitest::Receiver;

namespace {

// Play lists three calls with different argument forms (a number, a text, none) so that order and
// conversion both show in the log. On Sound, setFlag has no "arg" and so receives the toggle's new
// value, while say keeps its own "fixed". Check does not take raycasts, which leaves clicks to the
// toggle beneath it.
constexpr const char* wiredScene = R"({"objects": [
  {"name": "EventSystem", "components": [{"type": "EventSystem"}]},
  {"name": "R", "components": [{"type": "uitest.Receiver"}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Play", "components": [{"type": "RectTransform", "sizeDelta": [300, 150],
       "anchoredPosition": [0, 300]}, {"type": "Image"},
      {"type": "Button", "onClick": [
        {"target": "R", "type": "uitest.Receiver", "call": "hitWith", "arg": 7},
        {"target": "R", "type": "uitest.Receiver", "call": "say", "arg": "go"},
        {"target": "R", "type": "uitest.Receiver", "call": "hit"}]}]},
    {"name": "Sound", "components": [{"type": "RectTransform", "sizeDelta": [300, 150],
       "anchoredPosition": [0, -300]}, {"type": "Image"},
      {"type": "Toggle", "isOn": true, "graphic": "Canvas/Sound/Check", "onValueChanged": [
        {"target": "R", "type": "uitest.Receiver", "call": "setFlag"},
        {"target": "R", "type": "uitest.Receiver", "call": "say", "arg": "fixed"}]}],
     "children": [{"name": "Check", "components": [{"type": "RectTransform"},
        {"type": "Image", "raycastTarget": false}]}]}]}]})";

// Screen points in pixels, at the centres of the two controls. An anchoredPosition of 300 comes to
// 150 pixels here, so they lie at 480 + 150 = 630 and 480 - 150 = 330; changing the screen size or
// the scene's offsets means changing these too.
const glm::vec2 play{270, 630}, sound{270, 330};

struct WiringTest : ::testing::Test {
    Harness h;
    void SetUp() override {
        // The scene text refers to uitest.Receiver by name, so registration comes before the load.
        // An empty string from the load means success; any other text fails the fixture and the
        // test body is skipped.
        uitest::registerTypes();
        ASSERT_EQ(h.loadSceneText(wiredScene), "");
    }
    // Looks the component up afresh and dereferences it unchecked, so it is only for tests where R
    // still has its Receiver.
    Receiver& r() { return *h.component<Receiver>("R"); }
};

TEST_F(WiringTest, AClickRunsTheWiredCallsInOrderThenTheListeners) {
    auto* button = h.component<Button>("Canvas/Play");
    // The listeners write into the same log as the wired calls, which makes the order between the
    // two groups visible in one comparison.
    std::vector<std::string>* calls = &r().calls;
    button->onClick.addListener([calls] { calls->push_back("listener 1"); });
    button->onClick.addListener([calls] { calls->push_back("listener 2"); });
    uitest::click(h, play);
    EXPECT_EQ(r().calls,
              (std::vector<std::string>{"hitWith 7", "say go", "hit", "listener 1", "listener 2"}));
}

TEST_F(WiringTest, ClickEventsRunBeforeUpdateInTheFrameOfTheRelease) {
    uitest::click(h, play);
    // Both frame fields start at 0, so without these two checks the final equality would also hold
    // if no call had arrived.
    ASSERT_FALSE(r().calls.empty());
    EXPECT_GT(r().clickFrame, 0u);
    // update stamps the frame in which it notices a new call. Had the click been delivered after
    // update, this number would be one frame later than clickFrame.
    EXPECT_EQ(r().updateSawClickFrame, r().clickFrame);
}

TEST_F(WiringTest, ANonInteractableButtonIgnoresClicksAndLooksDisabled) {
    auto* button = h.component<Button>("Canvas/Play");
    button->interactable = false;
    uitest::click(h, play);
    EXPECT_TRUE(r().calls.empty());
    EXPECT_EQ(button->state(), Selectable::State::Disabled);
    auto* image = h.component<Image>("Canvas/Play");
    EXPECT_EQ(image->drawColor(), button->disabledColor);
    // The same click at the same point now logs all three wired calls, which shows that the
    // earlier silence came from the flag and not from a missed button.
    button->interactable = true;
    uitest::click(h, play);
    EXPECT_EQ(r().calls.size(), 3u);
}

TEST_F(WiringTest, APressedButtonShowsItsPressedLook) {
    auto* button = h.component<Button>("Canvas/Play");
    auto* image = h.component<Image>("Canvas/Play");
    // A colour other than white tells multiplying by the pressed tint apart from replacing the
    // colour with it: on white both would give pressedColor.
    image->color = {1, 0.5f, 0.2f, 1};
    // Press and release are sent separately because uitest::click would already have released the
    // button before its state could be read.
    Input::simulateMouseDown(0, play);
    h.runFrames(1);
    EXPECT_EQ(button->state(), Selectable::State::Pressed);
    EXPECT_EQ(image->drawColor(), image->color * button->pressedColor);
    EXPECT_EQ(image->color, glm::vec4(1, 0.5f, 0.2f, 1)); // the saved colour is untouched
    Input::simulateMouseUp(0, play);
    h.runFrames(1);
    EXPECT_NE(button->state(), Selectable::State::Pressed);
}

TEST_F(WiringTest, AToggleClickFlipsItAndPassesTheNewValueToCallsWithoutTheirOwnArgument) {
    auto* toggle = h.component<Toggle>("Canvas/Sound");
    auto* check = h.component<Image>("Canvas/Sound/Check");
    // Loading the scene's value notified nobody.
    EXPECT_TRUE(toggle->isOn());
    EXPECT_TRUE(r().calls.empty());
    EXPECT_EQ(check->drawColor().a, 1);

    // The listener holds a reference to this local, so the vector has to outlive every change of
    // the toggle made in the test.
    std::vector<bool> seen;
    toggle->onValueChanged.addListener([&seen](bool v) { seen.push_back(v); });
    // The scene starts the toggle on, so one click turns it to false; that value reaches setFlag
    // and the listener, but not say.
    uitest::click(h, sound);
    EXPECT_FALSE(toggle->isOn());
    EXPECT_EQ(check->drawColor().a, 0); // the check mark hides while off
    EXPECT_EQ(r().calls, (std::vector<std::string>{"setFlag false", "say fixed"}));
    EXPECT_EQ(seen, std::vector<bool>{false});
}

TEST_F(WiringTest, SettingAToggleFromCodeNotifiesOnlyOnAChange) {
    auto* toggle = h.component<Toggle>("Canvas/Sound");
    toggle->setIsOn(true); // already on
    EXPECT_TRUE(r().calls.empty());
    toggle->setIsOn(false);
    EXPECT_EQ(r().calls, (std::vector<std::string>{"setFlag false", "say fixed"}));
    // The value changes from false back to true here, yet the log stays at the two entries made by
    // the setIsOn(false) above.
    toggle->setIsOnWithoutNotify(true);
    EXPECT_TRUE(toggle->isOn());
    EXPECT_EQ(r().calls.size(), 2u);
}

// The calls were resolved when the scene was read; what goes away afterwards is still
// noticed at the click, with the same warning as ever, and the frame goes on.
TEST_F(WiringTest, AClickAfterItsTargetOrComponentIsGoneWarnsAndRunsNothing) {
    struct Case {
        const char* what;
        bool wholeObject;
        const char* warning;
    };
    // The expected warnings name different calls of the same button: hitWith, its first, when the
    // whole object is gone, and say, its second, when only the component is. The object case
    // cannot name R, whereas the component case can, since R still exists.
    for (const Case& c : {Case{"object", true,
                               "A wired call to uitest.Receiver.hitWith has lost "
                               "its target object."},
                          Case{"component", false,
                               "A wired call to uitest.Receiver.say found no uitest.Receiver on "
                               "'R'."}}) {
        SCOPED_TRACE(c.what);
        // Each case destroys part of its scene, so it gets a harness of its own; the types were
        // already registered in SetUp.
        Harness h2;
        ASSERT_EQ(h2.loadSceneText(wiredScene), "");
        h2.runFrames(1);
        GameObject* target = h2.find("R");
        if (c.wholeObject)
            destroy(*target);
        else
            destroy(*target->getComponent<Receiver>());
        // This frame puts the destruction and the click in separate frames, so the click meets a
        // target that went away earlier.
        h2.runFrames(1);
        uitest::click(h2, play);
        EXPECT_TRUE(h2.logged(LogLevel::Warning, c.warning));
        // The pointer may be used only in the component case; in the other one the object it
        // points to has been destroyed.
        if (!c.wholeObject) {
            EXPECT_EQ(target->getComponent<Receiver>(), nullptr);
        }
    }
}

// A receiver whose own overload of "hit" hides the base's.
class LoudReceiver : public Receiver {
public:
    // Receiver::hit is not virtual and this method has another name, so C++ itself overrides
    // nothing. The replacement comes from registering it under the operation name "hit".
    void hitLoud() { calls.push_back("hit loudly"); }
};

TEST_F(WiringTest, ACallToABaseTypeRunsTheOverloadOfTheComponentsOwnType) {
    // Declaring the base lets wired calls typed uitest.Receiver find this component. "hit" then
    // resolves to hitLoud, while "hitWith", which is not registered here, falls back to Receiver's
    // own and logs "hitWith 2".
    Registry::instance()
        .add<LoudReceiver>("uitest.LoudReceiver")
        .base<Receiver>()
        .op("hit", &LoudReceiver::hitLoud);
    Harness h2;
    ASSERT_EQ(h2.loadSceneText(R"({"objects": [
      {"name": "EventSystem", "components": [{"type": "EventSystem"}]},
      {"name": "R", "components": [{"type": "uitest.LoudReceiver"}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Play", "components": [{"type": "RectTransform", "sizeDelta": [300, 150],
           "anchoredPosition": [0, 300]}, {"type": "Image"},
          {"type": "Button", "onClick": [
            {"target": "R", "type": "uitest.Receiver", "call": "hit"},
            {"target": "R", "type": "uitest.Receiver", "call": "hitWith", "arg": 2}]}]}]}]})"),
              "");
    uitest::click(h2, play);
    EXPECT_EQ(h2.component<LoudReceiver>("R")->calls,
              (std::vector<std::string>{"hit loudly", "hitWith 2"}));
}

TEST_F(WiringTest, AWiredCallToAMissingOperationFailsTheLoadWithItsPath) {
    Harness h2;
    // The target and its component exist and only the operation name is unknown, so the error can
    // come from nothing but the call. It is reported by the load itself, with no click or frame
    // needed.
    std::string err = h2.loadSceneText(R"({"objects": [
      {"name": "R", "components": [{"type": "uitest.Receiver"}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "B", "components": [{"type": "RectTransform"}, {"type": "Image"},
          {"type": "Button", "onClick": [{"target": "R", "type": "uitest.Receiver",
            "call": "explode"}]}]}]}]})");
    // Searching for fragments leaves the wording of the message free, but it has to name both the
    // unknown operation and the field that holds it.
    EXPECT_NE(err.find("explode"), std::string::npos) << err;
    EXPECT_NE(err.find("onClick"), std::string::npos) << err;
}

} // namespace
