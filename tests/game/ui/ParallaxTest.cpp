// The parallax backgrounds: the steady drift of a layer's texture window, the jump back to
// 0 past either edge, layers without an image, an empty layer list, and a follow parallax
// driven by its target's movement.
#include "../ads/AdsTestScenes.hpp"

#include "game/ui/ConstantParallax.hpp"
#include "game/ui/FollowParallax.hpp"

#include "engine/core/object/Transform.hpp"
#include "engine/ui/Image.hpp"

#include <gtest/gtest.h>

namespace {

using engine::LogLevel;
using game::ui::ConstantParallax;
using game::ui::FollowParallax;

// Compared whole with ==, so the leading space and the joins between the three literals must match
// the logged text to the character.
constexpr const char* kNoLayers = " The problem of UI Parallax initialization. Parallax layers "
                                  "are not found. Please make sure component UIParallax is "
                                  "configured correctly.";

// Returns a copy, so a saved window keeps its values while the image's own goes on changing. The
// component is used unchecked: the path must name an object that has an Image.
engine::Rect window(const engine::testing::Harness& h, const char* path) {
    return h.component<engine::Image>(path)->uvRect;
}

// Two layers and a layer without an image, driven by `driver` (a component's JSON).
void loadLayers(engine::testing::Harness& h, const std::string& driver) {
    // The driver's JSON is pasted in as the second component of Sky, after the Canvas, so it must
    // be one complete object without a trailing comma. A failed ASSERT leaves only this helper;
    // the calling test runs on.
    ASSERT_EQ(h.loadSceneText(R"({ "objects": [
        { "name": "Target", "position": [1.2, 0.6, 5] },
        { "name": "Sky", "components": [ { "type": "Canvas" }, )" +
                              driver + R"( ],
          "children": [
            { "name": "Slow", "components": [ { "type": "Image", "sprite": "clouds" } ] },
            { "name": "Fast", "components": [ { "type": "Image", "sprite": "clouds" } ] } ] } ] })"),
              "");
}

TEST(Parallax, ConstantDriftMovesEachLayerByItsIntensityAndSkipsALayerWithoutImage) {
    engine::testing::Harness h(adstest::options());
    // The layer without an image sits between the two real ones, so a loop that stopped there
    // instead of skipping it would leave Fast unmoved.
    loadLayers(h, R"({ "type": "ui.ConstantParallax", "ParallaxLayers": [
        { "Image": "Sky/Slow", "Intensity": 10 }, { "Image": null, "Intensity": 50 },
        { "Image": "Sky/Fast", "Intensity": 30 } ] })");
    h.runSeconds(1);
    // Defaults: direction (1, 1), overall intensity 1; each frame moves I / 100 / 60.
    const float frames = 60;
    // Intensity 10 gives 0.1 a second: 60 steps of 0.1 / 60 add up to 0.1. The tolerance covers
    // the rounding of 60 float additions.
    EXPECT_NEAR(window(h, "Sky/Slow").x, frames * 0.1f / 60, 1e-4);
    EXPECT_NEAR(window(h, "Sky/Slow").y, frames * 0.1f / 60, 1e-4);
    EXPECT_NEAR(window(h, "Sky/Fast").x, frames * 0.3f / 60, 1e-4);
    EXPECT_EQ(window(h, "Sky/Fast").width, 1.0f) << "the window keeps its size";
    // The null layer has to be skipped silently: one warning or error from it fails the test.
    for (const auto& l : h.logs())
        EXPECT_EQ(l.level, LogLevel::Info) << l.text;
}

TEST(Parallax, AnOffsetPastEitherEdgeStartsOverAtZero) {
    struct Case {
        float from, shift, to;
    };
    engine::testing::Harness h(adstest::options());
    // An overall intensity of 0 stops the component's own drift, so the window moves only by the
    // direct calls below.
    loadLayers(h, R"({ "type": "ui.ConstantParallax", "TotalIntensity": 0,
        "ParallaxLayers": [ { "Image": "Sky/Slow", "Intensity": 1 } ] })");
    h.runFrames(1); // a frame's duration to shift with
    auto* parallax = h.component<ConstantParallax>("Sky");
    engine::Image* image = h.component<engine::Image>("Sky/Slow");
    const float perFrame = 1.0f / 60;
    // 0.95 + 0.1 = 1.05 is past the edge and gives 0, not the remainder 0.05; -0.98 - 0.05 = -1.03
    // does the same on the other side. Exactly 1 and -1 are still inside and stay, so the
    // comparison with the edge is strict.
    for (const Case c : {Case{0.95f, 0.1f, 0}, Case{-0.98f, -0.05f, 0}, Case{0.5f, 0.1f, 0.6f},
                         Case{1, 0, 1}, Case{-1, 0, -1}}) {
        SCOPED_TRACE(c.from);
        // The size 2 by 3 differs from the default 1 by 1, so a jump that reset the whole
        // rectangle would be noticed.
        image->uvRect = {c.from, c.from, 2, 3};
        // Parallaxing takes a speed and multiplies it by the frame's duration and the layer's
        // intensity. Dividing by the duration first cancels that, so with intensity 1 the window
        // moves by exactly c.shift. The hundredth seen in the steady drift is not applied here.
        parallax->Parallaxing(glm::vec3(c.shift, c.shift, 0) / perFrame);
        EXPECT_NEAR(image->uvRect.x, c.to, 1e-5);
        EXPECT_NEAR(image->uvRect.y, c.to, 1e-5);
        EXPECT_EQ(image->uvRect.width, 2.0f);
        EXPECT_EQ(image->uvRect.height, 3.0f);
    }
}

TEST(Parallax, AnEmptyLayerListWarnsOnceAndNothingShiftsAfterwards) {
    engine::testing::Harness h(adstest::options());
    // The ParallaxLayers key is left out, so the component starts with an empty list.
    loadLayers(h, R"({ "type": "ui.ConstantParallax" })");
    h.runSeconds(1);
    auto* parallax = h.component<ConstantParallax>("Sky");
    EXPECT_FALSE(parallax->_isInitialize);
    int warnings = 0;
    // The comparison adds 1 for a match. Sixty frames have run, so a warning repeated each frame
    // would count far above 1.
    for (const auto& l : h.logs())
        warnings += l.level == LogLevel::Warning && l.text == kNoLayers;
    EXPECT_EQ(warnings, 1);
    // Layers added later stay still: the set-up was found wanting.
    parallax->ParallaxLayers.push_back({h.component<engine::Image>("Sky/Slow"), 10});
    // The added layer is complete, and at intensity 10 a working parallax would move it by 0.1 in
    // this second.
    h.runSeconds(1);
    EXPECT_EQ(window(h, "Sky/Slow").x, 0.0f);
}

TEST(Parallax, FollowShiftsByTheTargetsMovementAndOnlyWhenItMoves) {
    engine::testing::Harness h(adstest::options());
    loadLayers(h, R"({ "type": "ui.FollowParallax", "Target": "Target",
        "ParallaxLayers": [ { "Image": "Sky/Slow", "Intensity": 1 } ] })");
    h.runFrames(1);
    // The first frame takes the whole position from the origin.
    EXPECT_NEAR(window(h, "Sky/Slow").x, 1.2f / 60, 1e-6);
    // The old position starts at the origin, so the first movement is the whole (1.2, 0.6), scaled
    // by the 1/60 s frame: 0.02 and 0.01.
    EXPECT_NEAR(window(h, "Sky/Slow").y, 0.6f / 60, 1e-6);
    const engine::Rect still = window(h, "Sky/Slow");
    h.runSeconds(1);
    // Exact equality, because no movement has to mean no change at all, not a small one.
    EXPECT_EQ(window(h, "Sky/Slow"), still) << "a target that stays put moves nothing";
    // x stays, y rises by 1.2 and z falls by 8. Only the window's y may change, which shows that
    // depth does not feed the shift.
    h.find("Target")->transform().setPosition({1.2f, 1.8f, -3});
    h.runFrames(1);
    EXPECT_NEAR(window(h, "Sky/Slow").x, still.x, 1e-6);
    EXPECT_NEAR(window(h, "Sky/Slow").y, still.y + 1.2f / 60, 1e-6);
    // The remembered position keeps z as well, although z shifts nothing.
    EXPECT_EQ(h.component<FollowParallax>("Sky")->_targetOldPosition, glm::vec3(1.2f, 1.8f, -3));
}

TEST(Parallax, FollowWithoutATargetWarnsAndStaysStill) {
    engine::testing::Harness h(adstest::options());
    // The layer is valid and only the Target key is absent, so the warning and the stillness come
    // from the missing target.
    loadLayers(h, R"({ "type": "ui.FollowParallax",
        "ParallaxLayers": [ { "Image": "Sky/Slow", "Intensity": 1 } ] })");
    h.runSeconds(1);
    EXPECT_TRUE(adstest::hasLine(LogLevel::Warning,
                                 "Warning. Parallax will be static. Target object not found. "
                                 "Please make sure component UIParallax is configured "
                                 "correctly."));
    EXPECT_EQ(window(h, "Sky/Slow"), (engine::Rect{0, 0, 1, 1}));
}

} // namespace
