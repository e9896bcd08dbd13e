#include "engine/adservice/AdOverlayLayout.hpp"

#include <algorithm>

namespace engine {

AdOverlayLayout AdOverlayLayout::forScreen(glm::vec2 size, BannerPosition bannerPosition) {
    AdOverlayLayout l;
    l.screen = {{0, 0}, size};
    // A phone banner is 50 points high; keep it readable on small and large windows.
    const float bannerHeight = std::max(40.0f, size.y * 0.06f);
    l.banner = bannerPosition == BannerPosition::Bottom
                   ? ScreenRect{{0, 0}, {size.x, bannerHeight}}
                   : ScreenRect{{0, size.y - bannerHeight}, size};
    // Big enough to hit with a thumb.
    const float button = std::max(44.0f, std::min(size.x, size.y) * 0.1f);
    const float margin = button * 0.3f;
    l.closeButton = {{size.x - margin - button, size.y - margin - button},
                     {size.x - margin, size.y - margin}};
    const float panelWidth = size.x * 0.86f;
    const float panelHeight = std::min(size.y * 0.5f, panelWidth * 0.5625f * 1.6f);
    const glm::vec2 c = size * 0.5f;
    l.panel = {{c.x - panelWidth / 2, c.y - panelHeight / 2},
               {c.x + panelWidth / 2, c.y + panelHeight / 2}};
    return l;
}

} // namespace engine
