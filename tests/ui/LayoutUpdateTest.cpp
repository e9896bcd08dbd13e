// The layout is built again only when something it read has changed: after each kind of
// change, the frame's layout is the one a fresh pass gives, so drawing and hit tests never
// see stale rectangles (or objects already gone).
#include "UiTestSupport.hpp"

#include "engine/core/frame/Engine.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/platform/Screen.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UiLayout.hpp"
#include "engine/ui/UiSystem.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace engine;
using engine::testing::Harness;

namespace {

// Loads one small interface, changes a single thing in it and compares the layout that the running
// UiSystem holds with one built from nothing. A table of named changes drives the first test: each
// entry gets its own Harness and scene, then is checked at once and after each of two frames. The
// second test calls update() on a private UiLayout and reads its return value to see whether a
// pass was made. Screen size and insets are shared by all of this and outlive a Harness, so they
// are put back between entries and after each test.
constexpr const char* scene = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "Canvas", "referenceResolution": [720, 1920]}],
   "children": [
    {"name": "Panel", "components": [{"type": "RectTransform", "anchorMin": [0, 0],
       "anchorMax": [1, 1], "sizeDelta": [-40, -40]}, {"type": "Image"}],
     "children": [
       {"name": "Button", "components": [{"type": "RectTransform", "anchorMin": [0.5, 1],
          "anchorMax": [0.5, 1], "anchoredPosition": [0, -100], "sizeDelta": [200, 100]},
          {"type": "Image"}, {"type": "Text"}]},
       {"name": "Label", "components": [{"type": "RectTransform", "anchorMin": [0, 0],
          "anchorMax": [1, 0], "sizeDelta": [0, 80]}, {"type": "Text"}]},
       {"name": "Note", "components": [{"type": "RectTransform"}]}]},
    {"name": "Hidden", "active": false, "components": [{"type": "RectTransform"},
       {"type": "Image"}]}]},
  {"name": "Over", "components": [{"type": "Canvas", "sortingOrder": 1}], "children": [
    {"name": "Badge", "components": [{"type": "RectTransform", "sizeDelta": [50, 50]},
       {"type": "Image"}]}]}]})";

// Compares element by element, so order counts as well as content. The size check comes first
// because the loop indexes both lists by the same i; a mismatch there leaves this function only,
// and the caller carries on. Floats are compared exactly, with no tolerance: both passes should do
// the same arithmetic on the same inputs.
void expectSameLayout(const UiLayout& seen, const UiLayout& fresh, const std::string& what) {
    const auto& a = seen.elements();
    const auto& b = fresh.elements();
    ASSERT_EQ(a.size(), b.size()) << what;
    for (std::size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(what + ", element " + std::to_string(i));
        EXPECT_EQ(a[i].object, b[i].object);
        EXPECT_EQ(a[i].canvas, b[i].canvas);
        EXPECT_EQ(a[i].localToScreen, b[i].localToScreen);
        EXPECT_EQ(a[i].rect.x, b[i].rect.x);
        EXPECT_EQ(a[i].rect.y, b[i].rect.y);
        EXPECT_EQ(a[i].rect.width, b[i].rect.width);
        EXPECT_EQ(a[i].rect.height, b[i].rect.height);
        EXPECT_EQ(a[i].graphics, b[i].graphics);
        EXPECT_EQ(a[i].catchesPresses, b[i].catchesPresses);
    }
}

// The name appears in failure messages; apply gets a Harness whose scene is loaded and has run a
// few frames.
struct Change {
    const char* name;
    std::function<void(Harness&)> apply;
};

// The path must lead to an object that carries a T, since the result is dereferenced; the
// expectation logs the path first.
template <class T> T& at(Harness& h, const char* path) {
    T* t = h.component<T>(path);
    EXPECT_NE(t, nullptr) << path;
    return *t;
}

// Entries don't build on one another, so they can be added or reordered freely. Their paths must
// match the scene text above.
const Change changes[] = {
    {"anchors written as fields",
     [](Harness& h) {
         auto& r = at<RectTransform>(h, "Canvas/Panel/Button");
         // Plain assignments with no setter call, so the layout has to notice the new values by
         // itself.
         r.anchorMin = r.anchorMax = {0, 0};
     }},
    {"parent's size",
     [](Harness& h) {
         // Only Panel is written, yet its children must follow. Going from (-40, -40) to (-200, 0)
         // makes Panel 160 units narrower and 40 taller about its centre, so Button, anchored to
         // the top edge, rises 20 units and the stretched Label loses 160 in width.
         at<RectTransform>(h, "Canvas/Panel").sizeDelta = {-200, 0};
     }},
    {"pivot",
     [](Harness& h) {
         at<RectTransform>(h, "Canvas/Panel/Label").pivot = {0, 0};
     }},
    {"scale, as a tween gives it",
     [](Harness& h) {
         h.find("Canvas/Panel/Button")->transform().setLocalScale({1.5f, 1.5f, 1});
     }},
    {"rotation",
     [](Harness& h) {
         h.find("Canvas/Panel/Button")->transform().setLocalEulerAngles({0, 0, 30});
     }},
    {"anchored position",
     [](Harness& h) {
         at<RectTransform>(h, "Canvas/Panel/Button").setAnchoredPosition({7, 9});
     }},
    {"local position",
     [](Harness& h) {
         h.find("Canvas/Panel/Label")->transform().setLocalPosition({13.3f, -7.1f, 0});
     }},
    {"graphic disabled", [](Harness& h) { at<Image>(h, "Canvas/Panel/Button").setEnabled(false); }},
    {"presses let through",
     [](Harness& h) { at<Image>(h, "Canvas/Panel/Button").raycastTarget = false; }},
    {"hidden object shown", [](Harness& h) { h.find("Canvas/Hidden")->setActive(true); }},
    {"panel hidden", [](Harness& h) { h.find("Canvas/Panel")->setActive(false); }},
    {"graphic added", [](Harness& h) { h.find("Canvas/Panel/Label")->addComponent<Image>(); }},
    {"graphic destroyed", [](Harness& h) { destroy(at<Image>(h, "Canvas/Panel/Button")); }},
    {"rectangle destroyed",
     [](Harness& h) { destroy(at<RectTransform>(h, "Canvas/Panel/Label")); }},
    {"object destroyed", [](Harness& h) { destroy(*h.find("Canvas/Panel/Button")); }},
    {"object made under the panel",
     [](Harness& h) {
         GameObject& o = createGameObject("New");
         o.addComponent<RectTransform>();
         o.addComponent<Image>();
         o.transform().setParent(&h.find("Canvas/Panel")->transform(), false);
     }},
    // The child list keeps its length and the component list too, but both changed.
    {"one destroyed and one made in the same frame",
     [](Harness& h) {
         // Once the destroys have taken effect Panel has three children again, with Twin in place
         // of Button, and Label has an Image where its Text was. Comparing counts alone would miss
         // both.
         GameObject& panel = *h.find("Canvas/Panel");
         destroy(*h.find("Canvas/Panel/Button"));
         GameObject& o = createGameObject("Twin");
         o.addComponent<RectTransform>().sizeDelta = {30, 30};
         o.addComponent<Image>();
         o.transform().setParent(&panel.transform(), false);
         destroy(at<Text>(h, "Canvas/Panel/Label"));
         h.find("Canvas/Panel/Label")->addComponent<Image>();
     }},
    // Same length and the same last child, in another order.
    {"children reordered",
     [](Harness& h) {
         Transform& panel = h.find("Canvas/Panel")->transform();
         Transform& button = h.find("Canvas/Panel/Button")->transform();
         Transform& note = h.find("Canvas/Panel/Note")->transform();
         // Detaching both and adding them back turns Button, Label, Note into Label, Button, Note.
         // Note has to go back after Button to remain the last child.
         button.setParent(nullptr, false);
         note.setParent(nullptr, false);
         button.setParent(&panel, false);
         note.setParent(&panel, false);
     }},
    {"moved to the other canvas",
     [](Harness& h) {
         h.find("Canvas/Panel/Label")->transform().setParent(&h.find("Over")->transform(), false);
     }},
    {"screen size", [](Harness&) { Screen::setSize(1080, 1920); }},
    {"sorting order", [](Harness& h) { at<Canvas>(h, "Over").sortingOrder = -1; }},
    {"reference resolution",
     [](Harness& h) {
         // At 540x960 the old reference of 720x1920 gives ratios of 0.75 across and 0.5 down,
         // which the default blend turns into about 0.61. With 720x1280 both ratios are 0.75, so
         // the scale really changes.
         at<Canvas>(h, "Canvas").referenceResolution = {720, 1280};
     }},
    {"width or height", [](Harness& h) { at<Canvas>(h, "Canvas").matchWidthOrHeight = 0; }},
    {"match mode",
     [](Harness& h) { at<Canvas>(h, "Canvas").screenMatchMode = ScreenMatchMode::Expand; }},
    {"safe area", [](Harness&) { Screen::setSafeAreaInsets({.top = 100, .bottom = 40}); }},
    {"made a backdrop",
     [](Harness& h) {
         // The inset gives the flag something to decide: as a backdrop, Over still spans the full
         // 540x960, while Canvas is left with 540x860.
         Screen::setSafeAreaInsets({.top = 100});
         at<Canvas>(h, "Over").behindScene = true;
     }},
    {"canvas disabled", [](Harness& h) { at<Canvas>(h, "Over").setEnabled(false); }},
};

// The reset here also covers a test that stops early at a failed ASSERT, before its own clean-up.
struct LayoutUpdateTest : ::testing::Test {
    void SetUp() override { uitest::registerTypes(); }
    void TearDown() override {
        Screen::setSize(540, 960);
        Screen::setSafeAreaInsets({});
    }
};

TEST_F(LayoutUpdateTest, EveryChangeTheLayoutReadsReachesTheNextFrame) {
    for (const Change& change : changes) {
        Harness h;
        ASSERT_EQ(h.loadSceneText(scene), "") << change.name;
        h.runFrames(3); // settled: nothing changes from frame to frame
        UiSystem& ui = *UiSystem::current();
        change.apply(h);
        // Brings the live layout up to date first, then builds a new UiLayout, which has no
        // earlier pass to reuse, from the same canvases and kept scene. Any difference is
        // therefore something the live one failed to notice.
        auto expectFresh = [&](const std::string& when) {
            ui.relayout();
            UiLayout fresh;
            fresh.build(ui.canvases(), &h.engine().keptScene());
            expectSameLayout(ui.layout(), fresh, std::string(change.name) + ", " + when);
        };
        // At once (hit tests later in the same frame), after the frame, and after the
        // next (what was destroyed is gone by then).
        expectFresh("at once");
        for (int frame = 0; frame < 2; ++frame) {
            h.runFrames(1);
            expectFresh("frame " + std::to_string(frame));
        }
        // Without this, the entry that sets 1080x1920 would hand that size to the entries after
        // it.
        Screen::setSize(540, 960);
        Screen::setSafeAreaInsets({});
    }
}

TEST_F(LayoutUpdateTest, AnUnchangedInterfaceIsNotLaidOutAgain) {
    Harness h;
    ASSERT_EQ(h.loadSceneText(scene), "");
    h.runFrames(3);
    UiSystem& ui = *UiSystem::current();
    // Separate from the system's own layout, so frames already run don't count: the first update
    // has to build, and the second finds nothing new.
    UiLayout layout;
    EXPECT_TRUE(layout.update(ui.canvases(), &h.engine().keptScene()));
    EXPECT_FALSE(layout.update(ui.canvases(), &h.engine().keptScene()));
    // Content drawn inside a rectangle is read when painting, not laid out.
    at<Text>(h, "Canvas/Panel/Label").setText("changed");
    at<Image>(h, "Canvas/Panel").color = {1, 0, 0, 1};
    EXPECT_FALSE(layout.update(ui.canvases(), &h.engine().keptScene()));
    // Shows that the false results above don't come from an update that has stopped looking: a
    // height going from 80 to 90 must trigger a pass.
    at<RectTransform>(h, "Canvas/Panel/Label").sizeDelta.y = 90;
    EXPECT_TRUE(layout.update(ui.canvases(), &h.engine().keptScene()));
}

} // namespace
