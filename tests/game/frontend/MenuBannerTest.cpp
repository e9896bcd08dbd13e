// The banner the menu asks for sits on the bottom edge of the screen; the play button, the
// one a player looks for, stays clear of it.
#include "MenuTestScenes.hpp"

#include "engine/adservice/AdOverlayLayout.hpp"
#include "engine/platform/Screen.hpp"
#include "engine/ui/UiLayout.hpp"
#include "engine/ui/UiSystem.hpp"

#include <algorithm>
#include <limits>

namespace {

// The lowest screen row of an interface object's rectangle.
float bottomOf(const engine::GameObject& object) {
    float bottom = std::numeric_limits<float>::infinity();
    for (const auto& e : engine::UiSystem::current()->layout().elements()) {
        if (e.object != &object)
            continue;
        for (glm::vec2 corner : {e.rect.min(), e.rect.max(), glm::vec2{e.rect.x, e.rect.max().y},
                                 glm::vec2{e.rect.max().x, e.rect.y}})
            bottom = std::min(bottom, (e.localToScreen * glm::vec4(corner, 0, 1)).y);
    }
    return bottom;
}

TEST(MenuBanner, ThePlayButtonStaysClearOfTheBottomBanner) {
    engine::testing::Harness h(adstest::options());
    menutest::enterMenuThroughStart(h);
    const auto& ads = adstest::service().simulation();
    ASSERT_TRUE(ads.bannerVisible());
    ASSERT_EQ(ads.bannerPosition(), engine::BannerPosition::Bottom);

    const auto layout = engine::AdOverlayLayout::forScreen(
        {engine::Screen::width(), engine::Screen::height()}, engine::BannerPosition::Bottom);
    engine::UiSystem::current()->relayout();
    const float play = bottomOf(*h.find("Canvas/BtnPlay"));
    ASSERT_LT(play, std::numeric_limits<float>::infinity()) << "the play button is laid out";
    EXPECT_GT(play, layout.banner.max.y + 10) << "a finger's margin above the banner";
}

} // namespace
