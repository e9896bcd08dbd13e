// Canvas scaling and rectangle layout: anchors, pivots and sizes at several window
// sizes, and the anchored position kept apart from the local position.
#include "UiTestSupport.hpp"

#include "engine/core/object/Reflection.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/platform/Screen.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/UiSystem.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>

using namespace engine;
using engine::testing::Harness;

namespace {

// Reads its object's local position when it wakes.
class AwakeProbe : public Component {
public:
    // A start value that no expected position shares, so a probe that never woke can't pass for
    // one that saw its place.
    glm::vec3 seen{-1};
    void awake() override { seen = transform().localPosition(); }
};

// Corner hangs on the canvas's lower-right corner by its own lower-right corner. Panel stretches
// with the canvas, and its size of -40 leaves 20 units free on each side. Top hangs from the
// middle of Panel's upper edge, so it also tests a rectangle inside a rectangle.
constexpr const char* layoutScene = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Corner", "components": [{"type": "RectTransform", "anchorMin": [1, 0],
       "anchorMax": [1, 0], "pivot": [1, 0], "anchoredPosition": [-20, 30],
       "sizeDelta": [200, 100]}, {"type": "uitest.AwakeProbe"}]},
    {"name": "Panel", "components": [{"type": "RectTransform", "anchorMin": [0, 0],
       "anchorMax": [1, 1], "sizeDelta": [-40, -40]}],
     "children": [
       {"name": "Top", "components": [{"type": "RectTransform", "anchorMin": [0.5, 1],
          "anchorMax": [0.5, 1], "pivot": [0.5, 1], "sizeDelta": [100, 50]}]}]}]}]})";

struct LayoutTest : ::testing::Test {
    Harness h;
    void SetUp() override {
        uitest::registerTypes();
        Registry::instance().add<AwakeProbe>("uitest.AwakeProbe");
    }
    void TearDown() override {
        Screen::setSize(540, 960);
        Screen::setSafeAreaInsets({});
    }
    RectTransform& rt(const char* path) {
        auto* r = h.component<RectTransform>(path);
        EXPECT_NE(r, nullptr) << path;
        return *r;
    }
};

// Corner 0 is the lower left and corner 2 the upper right, which describes a rectangle fully only
// while it isn't turned.
void expectCorners(const RectTransform& r, glm::vec2 min, glm::vec2 max, const char* what) {
    auto c = r.screenCorners();
    EXPECT_NEAR(c[0].x, min.x, 1e-3) << what;
    EXPECT_NEAR(c[0].y, min.y, 1e-3) << what;
    EXPECT_NEAR(c[2].x, max.x, 1e-3) << what;
    EXPECT_NEAR(c[2].y, max.y, 1e-3) << what;
}

TEST_F(LayoutTest, CanvasScaleBlendsWidthAndHeightOnALogScale) {
    ASSERT_EQ(h.loadSceneText(layoutScene), "");
    Canvas& c = *h.component<Canvas>("Canvas");
    struct Case {
        int w, h;
        float scale;
    };
    // The scale is the geometric mean of the width and height ratios to 1080 x 1920. At 1920 x
    // 1080 these are 1.778 and 0.5625, whose product is 1, so the scale is 1, where a plain
    // average would give 1.17. At 2160 x 1920 they are 2 and 1, which gives the root of 2.
    const Case cases[] = {
        {540, 960, 0.5f}, {1080, 1920, 1.0f}, {1920, 1080, 1.0f}, {2160, 1920, std::sqrt(2.0f)}};
    for (const Case& k : cases) {
        Screen::setSize(k.w, k.h);
        // Read without running a frame: the scale has to follow the screen size at once.
        EXPECT_NEAR(c.scaleFactor(), k.scale, 1e-5) << k.w << "x" << k.h;
        // The canvas size is in units, and units times scale are pixels again: at 540 x 960, 1080
        // units times 0.5 make 540.
        EXPECT_NEAR(c.size().x * c.scaleFactor(), float(k.w), 1e-2);
    }
    c.matchWidthOrHeight = 0; // width only
    Screen::setSize(1920, 1080);
    EXPECT_NEAR(c.scaleFactor(), 1920.0f / 1080.0f, 1e-5);
}

// The shapes a player's screen may have: 9:16, a 3:4 tablet, a tall 9:19.5 phone and
// two landscape windows.
struct Shape {
    int w, h;
};
constexpr Shape shapes[] = {{540, 960}, {720, 960}, {1080, 2340}, {1280, 720}, {1920, 1080}};

TEST_F(LayoutTest, EveryMatchModeScalesEveryWindowShape) {
    ASSERT_EQ(h.loadSceneText(layoutScene), "");
    Canvas& c = *h.component<Canvas>("Canvas");
    struct Case {
        ScreenMatchMode mode;
        float match;
        float scale[std::size(shapes)];
    };
    const Case cases[] = {
        // The default: 9:16 at half the reference is unchanged whatever the blend.
        {ScreenMatchMode::MatchWidthOrHeight,
         0.5f,
         {0.5f, std::sqrt(1.0f / 3), std::sqrt(2340.0f / 1920), 2.0f / 3, 1.0f}},
        {ScreenMatchMode::MatchWidthOrHeight,
         0.0f,
         {0.5f, 720.0f / 1080, 1.0f, 1280.0f / 1080, 1920.0f / 1080}},
        {ScreenMatchMode::MatchWidthOrHeight,
         1.0f,
         {0.5f, 0.5f, 2340.0f / 1920, 720.0f / 1920, 1080.0f / 1920}},
        // Out of range blends are held to the ends.
        {ScreenMatchMode::MatchWidthOrHeight,
         3.0f,
         {0.5f, 0.5f, 2340.0f / 1920, 720.0f / 1920, 1080.0f / 1920}},
        {ScreenMatchMode::Expand, 0.5f, {0.5f, 0.5f, 1.0f, 720.0f / 1920, 1080.0f / 1920}},
        {ScreenMatchMode::Shrink,
         0.5f,
         {0.5f, 720.0f / 1080, 2340.0f / 1920, 1280.0f / 1080, 1920.0f / 1080}},
    };
    for (const Case& k : cases) {
        c.screenMatchMode = k.mode;
        c.matchWidthOrHeight = k.match;
        for (std::size_t i = 0; i < std::size(shapes); ++i) {
            const Shape s = shapes[i];
            Screen::setSize(s.w, s.h);
            EXPECT_NEAR(c.scaleFactor(), k.scale[i], 1e-5)
                << int(k.mode) << " match " << k.match << " at " << s.w << "x" << s.h;
            EXPECT_NEAR(c.scaleFactorAt({float(s.w), float(s.h)}), c.scaleFactor(), 1e-6);
            EXPECT_NEAR(c.size().y * c.scaleFactor(), float(s.h), 1e-2);
        }
    }
}

TEST_F(LayoutTest, ExpandKeepsTheReferenceOnScreenAndCornersInTheirCorners) {
    // A title near the reference's top edge, a button in the top-right corner and a bar
    // across the bottom: at every shape the title is whole and on screen, the corner
    // button 20 units from its corner and the bar as wide as the screen.
    ASSERT_EQ(h.loadSceneText(R"({"objects": [
      {"name": "Canvas", "components": [{"type": "Canvas", "screenMatchMode": "Expand"}],
       "children": [
        {"name": "Title", "components": [{"type": "RectTransform",
           "anchoredPosition": [0, 860], "sizeDelta": [1000, 200]}]},
        {"name": "Corner", "components": [{"type": "RectTransform", "anchorMin": [1, 1],
           "anchorMax": [1, 1], "pivot": [1, 1], "anchoredPosition": [-20, -20],
           "sizeDelta": [100, 100]}]},
        {"name": "Bar", "components": [{"type": "RectTransform", "anchorMin": [0, 0],
           "anchorMax": [1, 0], "pivot": [0.5, 0], "sizeDelta": [0, 100]}]}]}]})"),
              "");
    Canvas& c = *h.component<Canvas>("Canvas");
    for (const Shape s : shapes) {
        Screen::setSize(s.w, s.h);
        h.runFrames(1);
        const float k = c.scaleFactor();
        const std::string at = std::to_string(s.w) + "x" + std::to_string(s.h);
        auto title = rt("Canvas/Title").screenCorners();
        EXPECT_GE(title[0].x, -1e-3) << at;
        EXPECT_GE(title[0].y, -1e-3) << at;
        EXPECT_LE(title[2].x, float(s.w) + 1e-3) << at;
        EXPECT_LE(title[2].y, float(s.h) + 1e-3) << at;
        EXPECT_NEAR(title[2].x - title[0].x, 1000 * k, 1e-2) << at;
        expectCorners(rt("Canvas/Corner"), {s.w - 120 * k, s.h - 120 * k},
                      {s.w - 20 * k, s.h - 20 * k}, at.c_str());
        expectCorners(rt("Canvas/Bar"), {0, 0}, {float(s.w), 100 * k}, at.c_str());
    }
    // Changing the mode lays the canvas out again.
    Screen::setSize(720, 960);
    h.runFrames(1);
    c.screenMatchMode = ScreenMatchMode::Shrink;
    h.runFrames(1);
    const float k = 720.0f / 1080;
    expectCorners(rt("Canvas/Corner"), {720 - 120 * k, 960 - 120 * k}, {720 - 20 * k, 960 - 20 * k},
                  "shrink, 720x960");
}

TEST_F(LayoutTest, CanvasesLayOutInTheSafeAreaAndBackdropsFillTheScreen) {
    ASSERT_EQ(h.loadSceneText(R"({"objects": [
      {"name": "Sky", "components": [{"type": "Canvas", "behindScene": true}], "children": [
        {"name": "Fill", "components": [{"type": "RectTransform", "anchorMin": [0, 0],
           "anchorMax": [1, 1], "sizeDelta": [0, 0]}]}]},
      {"name": "Canvas", "components": [{"type": "Canvas", "screenMatchMode": "Expand"}],
       "children": [
        {"name": "Corner", "components": [{"type": "RectTransform", "anchorMin": [1, 1],
           "anchorMax": [1, 1], "pivot": [1, 1], "anchoredPosition": [-20, -20],
           "sizeDelta": [100, 100]}]},
        {"name": "Bar", "components": [{"type": "RectTransform", "anchorMin": [0, 0],
           "anchorMax": [1, 0], "pivot": [0.5, 0], "sizeDelta": [0, 100]}]}]}]})"),
              "");
    Screen::setSize(1080, 2340);
    h.runFrames(1);
    expectCorners(rt("Canvas/Corner"), {960, 2220}, {1060, 2320}, "no insets");
    // A notch at the top and a home bar at the bottom: the canvas keeps clear of both
    // and takes its scale from what is left; the backdrop still covers everything.
    Screen::setSafeAreaInsets({.left = 0, .right = 0, .top = 120, .bottom = 60});
    h.runFrames(1);
    EXPECT_NEAR(h.component<Canvas>("Canvas")->scaleFactor(), 1.0f, 1e-5);
    expectCorners(rt("Canvas/Corner"), {960, 2100}, {1060, 2200}, "under the notch");
    expectCorners(rt("Canvas/Bar"), {0, 60}, {1080, 160}, "above the home bar");
    expectCorners(rt("Sky/Fill"), {0, 0}, {1080, 2340}, "backdrop");
    // Landscape with the notch at the left: the scale follows the shorter safe side.
    Screen::setSize(2340, 1080);
    Screen::setSafeAreaInsets({.left = 120, .right = 0, .top = 0, .bottom = 40});
    h.runFrames(1);
    const float k = 1040.0f / 1920;
    EXPECT_NEAR(h.component<Canvas>("Canvas")->scaleFactor(), k, 1e-5);
    expectCorners(rt("Canvas/Bar"), {120, 40}, {2340, 40 + 100 * k}, "landscape bar");
    // Insets that leave no room are ignored rather than collapsing the interface.
    Screen::setSafeAreaInsets({.left = 2000, .right = 400, .top = 0, .bottom = 0});
    h.runFrames(1);
    expectCorners(rt("Canvas/Bar"), {0, 0}, {2340, 100 * 1080.0f / 1920}, "nonsense insets");
}

TEST_F(LayoutTest, WideWindowsTakeTheLandscapeArrangementAndNarrowOnesGetTheirsBack) {
    // A side column in the middle of a portrait canvas moves to the left edge once the
    // window is wider than 4:3, and back again when it narrows.
    ASSERT_EQ(h.loadSceneText(R"({"objects": [
      {"name": "Canvas", "components": [{"type": "Canvas", "screenMatchMode": "Expand",
         "landscapeAspect": 1.34, "landscape": [
           {"path": "Left", "anchorMin": [0, 0.5], "anchorMax": [0, 0.5], "pivot": [0, 0.5],
            "anchoredPosition": [40, 0]},
           {"path": "Missing"}]}],
       "children": [
        {"name": "Left", "components": [{"type": "RectTransform",
           "anchoredPosition": [-400, 200], "sizeDelta": [200, 600]}]}]}]})"),
              "");
    Canvas& c = *h.component<Canvas>("Canvas");
    RectTransform& left = rt("Canvas/Left");
    struct Case {
        Shape shape;
        bool wide;
    };
    const Case cases[] = {{{540, 960}, false}, {{720, 960}, false},  {{1080, 2340}, false},
                          {{1280, 720}, true}, {{1920, 1080}, true}, {{1280, 960}, false},
                          {{540, 960}, false}};
    for (const Case& k : cases) {
        Screen::setSize(k.shape.w, k.shape.h);
        h.runFrames(1);
        const std::string at = std::to_string(k.shape.w) + "x" + std::to_string(k.shape.h);
        EXPECT_EQ(c.inLandscape(), k.wide) << at;
        const float s = c.scaleFactor();
        if (k.wide) {
            expectCorners(left, {40 * s, k.shape.h / 2.0f - 300 * s},
                          {240 * s, k.shape.h / 2.0f + 300 * s}, at.c_str());
        } else {
            EXPECT_EQ(left.anchoredPosition(), glm::vec2(-400, 200)) << at;
            EXPECT_EQ(left.anchorMin, glm::vec2(0.5f)) << at;
            EXPECT_EQ(left.pivot, glm::vec2(0.5f)) << at;
        }
    }
    EXPECT_TRUE(h.logged(LogLevel::Error, "no RectTransform at \"Missing\""));
}

TEST_F(LayoutTest, AnUnknownMatchModeIsAClearError) {
    std::string error = h.loadSceneText(R"({"objects": [
      {"name": "Canvas", "components": [{"type": "Canvas", "screenMatchMode": "Stretch"}]}]})");
    EXPECT_NE(error.find("Stretch"), std::string::npos) << error;
}

TEST_F(LayoutTest, AnchorsPlaceRectanglesAtEveryWindowSize) {
    ASSERT_EQ(h.loadSceneText(layoutScene), "");
    h.runFrames(1);
    // Portrait 540 x 960: half the reference, so 20 units are 10 pixels.
    expectCorners(rt("Canvas/Corner"), {430, 15}, {530, 65}, "corner, 540x960");
    // The margin of 20 units on each side is 10 pixels at scale 0.5.
    expectCorners(rt("Canvas/Panel"), {10, 10}, {530, 950}, "panel, 540x960");
    // Top is 100 x 50 units, so 50 x 25 pixels. It hangs from the panel's upper edge at 950 and
    // reaches 25 pixels to either side of x = 270.
    expectCorners(rt("Canvas/Panel/Top"), {245, 925}, {295, 950}, "top, 540x960");

    Screen::setSize(1080, 1920);
    h.runFrames(1);
    // At scale 1 units are pixels: the right edge is 1080 - 20 = 1060, and the left edge lies 200
    // further in.
    expectCorners(rt("Canvas/Corner"), {860, 30}, {1060, 130}, "corner, 1080x1920");
    expectCorners(rt("Canvas/Panel/Top"), {490, 1850}, {590, 1900}, "top, 1080x1920");

    // Landscape: the canvas widens, the corner stays in its corner.
    Screen::setSize(1920, 1080);
    h.runFrames(1);
    expectCorners(rt("Canvas/Corner"), {1700, 30}, {1900, 130}, "corner, 1920x1080");
    expectCorners(rt("Canvas/Panel"), {20, 20}, {1900, 1060}, "panel, 1920x1080");
}

TEST_F(LayoutTest, AnchoredPositionIsKeptApartFromLocalPosition) {
    ASSERT_EQ(h.loadSceneText(layoutScene), "");
    RectTransform& corner = rt("Canvas/Corner");
    // Anchored at the canvas's lower-right corner, measured from the canvas's centre.
    EXPECT_EQ(corner.anchoredPosition(), glm::vec2(-20, 30));
    // The canvas measures 1080 x 1920 units around its centre, so its lower-right corner is at
    // (540, -960). No frame has run yet, so loading alone has to place the rectangle.
    EXPECT_EQ(glm::vec2(corner.transform().localPosition()), glm::vec2(540 - 20, -960 + 30));
    // A component waking in the same scene already sees the laid-out position.
    EXPECT_EQ(glm::vec2(h.component<AwakeProbe>("Canvas/Corner")->seen), glm::vec2(520, -930));

    // Resizing keeps the anchored position and moves the local one.
    Screen::setSize(1920, 1080);
    h.runFrames(1);
    EXPECT_EQ(corner.anchoredPosition(), glm::vec2(-20, 30));
    // The canvas is now 1920 x 1080 units, which moves the anchor point to (960, -540).
    EXPECT_EQ(glm::vec2(corner.transform().localPosition()), glm::vec2(960 - 20, -540 + 30));

    // Writing the local position moves the anchored position with it.
    corner.transform().setLocalPosition({900, -500, 0});
    // The local position minus the anchor point: 900 - 960 = -60 and -500 + 540 = 40.
    EXPECT_EQ(corner.anchoredPosition(), glm::vec2(-60, 40));
    // And writing the anchored position moves the local position, keeping z.
    corner.transform().setLocalPosition({900, -500, 7});
    corner.setAnchoredPosition({0, 0});
    EXPECT_EQ(corner.transform().localPosition(), glm::vec3(960, -540, 7));
    corner.setAnchoredPosition3D({5, 6, 2});
    // The 3D setter takes z as well: 960 + 5, -540 + 6, and 2 in place of the earlier 7.
    EXPECT_EQ(corner.transform().localPosition(), glm::vec3(965, -534, 2));
    EXPECT_EQ(corner.anchoredPosition3D(), glm::vec3(5, 6, 2));
}

TEST_F(LayoutTest, WithoutAnAnchoredPositionTheObjectPositionPlacesTheRectangle) {
    ASSERT_EQ(h.loadSceneText(R"({"objects": [
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "A", "position": [100, 50, 3], "components": [{"type": "RectTransform"}]}]}]})"),
              "");
    RectTransform& a = rt("Canvas/A");
    // The default anchors lie at the centre of the canvas, so the anchored position equals the
    // local one, and z passes through unchanged.
    EXPECT_EQ(a.anchoredPosition(), glm::vec2(100, 50));
    EXPECT_EQ(a.transform().localPosition(), glm::vec3(100, 50, 3));
}

TEST_F(LayoutTest, ScaleAndRotationApplyAboutThePivot) {
    ASSERT_EQ(h.loadSceneText(R"({"objects": [
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "A", "scale": [2, 0.5, 1], "components": [{"type": "RectTransform",
           "pivot": [0, 0], "sizeDelta": [100, 100]}]},
        {"name": "B", "rotation": [0, 0, 90], "components": [{"type": "RectTransform",
           "sizeDelta": [200, 100]}]}]}]})"),
              "");
    // A: pivot at its lower-left corner, at the canvas centre (270, 480).
    expectCorners(rt("Canvas/A"), {270, 480}, {370, 505}, "scaled");
    // B: turned a quarter about its centre: 100 x 50 pixels become 50 x 100.
    auto c = rt("Canvas/B").screenCorners();
    // After the quarter turn corner 0 is no longer the lower left, so the bounds are taken over
    // all four corners.
    glm::vec2 mn = glm::min(glm::min(c[0], c[1]), glm::min(c[2], c[3]));
    glm::vec2 mx = glm::max(glm::max(c[0], c[1]), glm::max(c[2], c[3]));
    EXPECT_NEAR(mn.x, 245, 1e-3);
    EXPECT_NEAR(mx.x, 295, 1e-3);
    EXPECT_NEAR(mn.y, 430, 1e-3);
    EXPECT_NEAR(mx.y, 530, 1e-3);
}

TEST_F(LayoutTest, InputScriptsFindTheScreenPointOfShownElementsOnly) {
    ASSERT_EQ(h.loadSceneText(R"({"objects": [
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Shown", "components": [{"type": "RectTransform", "anchoredPosition": [100, 200]}]},
        {"name": "Hidden", "active": false, "components": [{"type": "RectTransform"}]}]},
      {"name": "Loose", "components": [{"type": "RectTransform"}]}]})"),
              "");
    // The offset of (100, 200) units is (50, 100) pixels at scale 0.5, counted from the canvas
    // centre at (270, 480).
    auto p = UiSystem::screenPointOf(*h.find("Canvas/Shown"));
    ASSERT_TRUE(p.has_value());
    EXPECT_NEAR(p->x, 270 + 50, 1e-3);
    EXPECT_NEAR(p->y, 480 + 100, 1e-3);
    // No point comes back for an inactive object, nor for a rectangle without a canvas above it,
    // so a caller has to check before using the result.
    EXPECT_FALSE(UiSystem::screenPointOf(*h.find("Canvas/Hidden")).has_value());
    EXPECT_FALSE(UiSystem::screenPointOf(*h.find("Loose")).has_value());
}

} // namespace
