// The game's own scenes at every window shape a player may have: the menu's buttons and
// panels, the character screen's bar and the splash's title stay whole on the screen and
// apart from one another.
#include "game/Register.hpp"

#include "engine/core/frame/Engine.hpp"
#include "engine/platform/Screen.hpp"
#include "engine/testing/Harness.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/RectTransform.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

struct Shape {
    int w, h;
};
constexpr Shape shapes[] = {{540, 960}, {720, 960}, {1080, 2340}, {1280, 720}, {1920, 1080}};

struct Box {
    glm::vec2 min, max;
};

struct SceneShapesTest : ::testing::Test {
    void TearDown() override { Screen::setSize(540, 960); }

    static engine::testing::HarnessOptions options() {
        engine::testing::HarnessOptions o;
        o.configure = [](Engine&) { game::registerTypes(); };
        return o;
    }

    // Every rectangle in `paths` is inside the screen and overlaps none of the others.
    static void expectWholeAndApart(const engine::testing::Harness& h,
                                    const std::vector<std::string>& paths, const std::string& at) {
        std::vector<Box> boxes;
        for (const std::string& path : paths) {
            auto* rt = h.component<RectTransform>(path);
            ASSERT_NE(rt, nullptr) << path;
            auto c = rt->screenCorners();
            Box b{glm::min(c[0], c[2]), glm::max(c[0], c[2])};
            EXPECT_GE(b.min.x, -0.5f) << path << " at " << at;
            EXPECT_GE(b.min.y, -0.5f) << path << " at " << at;
            EXPECT_LE(b.max.x, float(Screen::width()) + 0.5f) << path << " at " << at;
            EXPECT_LE(b.max.y, float(Screen::height()) + 0.5f) << path << " at " << at;
            boxes.push_back(b);
        }
        for (std::size_t i = 0; i < boxes.size(); ++i)
            for (std::size_t j = i + 1; j < boxes.size(); ++j) {
                glm::vec2 lo = glm::max(boxes[i].min, boxes[j].min);
                glm::vec2 hi = glm::min(boxes[i].max, boxes[j].max);
                EXPECT_FALSE(hi.x - lo.x > 0.5f && hi.y - lo.y > 0.5f)
                    << paths[i] << " overlaps " << paths[j] << " at " << at;
            }
    }
};

TEST_F(SceneShapesTest, MenuAndCharacterScreenFitEveryShape) {
    const std::vector<std::string> menu = {
        "Canvas/Title",       "Canvas/BtnExit",    "Canvas/BtnSound",     "Canvas/BtnRate",
        "Canvas/BtnFacebook", "Canvas/BtnPrivacy", "Canvas/BtnMoreGames", "Canvas/Chest",
        "Canvas/BtnFreeCash", "Canvas/BtnCloth",   "Canvas/BtnCloth2",    "Canvas/BtnPlay",
        "Canvas/BtnSettings"};
    const std::vector<std::string> characters = {"CharacterSelect/Canvas/TopBar"};
    for (const Shape s : shapes) {
        const std::string at = std::to_string(s.w) + "x" + std::to_string(s.h);
        engine::testing::Harness h(options());
        Screen::setSize(s.w, s.h); // after the engine has set its own
        ASSERT_EQ(h.loadSceneFile("menu"), "");
        h.runFrames(2);
        expectWholeAndApart(h, menu, at);
        expectWholeAndApart(h, characters, at);
        // Landscape windows put the side columns at the screen's edges, beside the stage.
        const bool wide = s.w > s.h;
        EXPECT_EQ(h.component<Canvas>("Canvas")->inLandscape(), wide) << at;
        if (wide) {
            auto exit = h.component<RectTransform>("Canvas/BtnExit")->screenCorners();
            auto sound = h.component<RectTransform>("Canvas/BtnSound")->screenCorners();
            auto settings = h.component<RectTransform>("Canvas/BtnSettings")->screenCorners();
            EXPECT_LT(exit[0].x, 0.05f * float(s.w)) << at;
            EXPECT_GT(sound[2].x, 0.95f * float(s.w)) << at;
            EXPECT_GT(settings[0].x, 0.75f * float(s.w)) << at << ": settings beside sound";
        }
    }
}

TEST_F(SceneShapesTest, SplashTitleFitsEveryShape) {
    for (const Shape s : shapes) {
        const std::string at = std::to_string(s.w) + "x" + std::to_string(s.h);
        engine::testing::Harness h(options());
        Screen::setSize(s.w, s.h); // after the engine has set its own
        ASSERT_EQ(h.loadSceneFile("splash"), "");
        h.runFrames(2);
        expectWholeAndApart(h, {"Canvas/Title", "Canvas/Ribbon"}, at);
    }
}

} // namespace
