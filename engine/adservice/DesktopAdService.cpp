/*
 * Gives the simulated ad service a screen presence: presses become close or click calls on the
 * simulation, and the simulation's state becomes a list of shapes. Both directions take their
 * rectangles from layout(), so what is drawn is also what is hit. Input is handled before reports
 * are delivered in a frame, and drawing changes no state.
 */
#include "engine/adservice/DesktopAdService.hpp"

#include "engine/input/InputSystem.hpp"
#include "engine/platform/Screen.hpp"

#include <cmath>
#include <optional>

namespace engine {

namespace {

// Where the pointer was pressed this frame, read beneath any blocking: the overlay is
// what blocks the game's input, so it must see the raw presses itself.
std::optional<glm::vec2> pressThisFrame() {
    // The mouse is tried before touches, and the first touch that began this frame wins, so one
    // frame yields at most one press.
    InputSystem* input = InputSystem::current();
    if (!input)
        return std::nullopt;
    const InputState& s = input->state();
    if (s.mouseButtonDown(0))
        return s.mousePosition();
    for (const Touch& t : s.touches())
        if (t.phase == TouchPhase::Began)
            return t.position;
    return std::nullopt;
}

} // namespace

// Computed afresh from the current screen size and banner position, so a resized window needs no
// update step.
AdOverlayLayout DesktopAdService::layout() const {
    return AdOverlayLayout::forScreen({float(Screen::width()), float(Screen::height())},
                                      simulation_.bannerPosition());
}

void DesktopAdService::handleInput(double now) {
    auto press = pressThisFrame();
    if (!press)
        return;
    const AdOverlayLayout l = layout();
    // The overlay is tested first because it covers the banner: a press over the hidden strip
    // counts as a click on the full-screen ad, not on the banner.
    if (simulation_.showing()) {
        if (l.closeButton.contains(*press))
            simulation_.close(now);
        else
            simulation_.click();
    } else if (simulation_.bannerVisible() && l.banner.contains(*press)) {
        simulation_.click();
    }
}

std::vector<OverlayShape> DesktopAdService::overlayShapes(double now) const {
    using Kind = OverlayShape::Kind;
    std::vector<OverlayShape> out;
    const AdOverlayLayout l = layout();
    auto rect = [&](ScreenRect r, glm::vec4 colour, float rounding = 0) {
        out.push_back({Kind::Rect, r, colour, rounding, {}, 0});
    };
    auto text = [&](ScreenRect r, std::string t, float size, glm::vec4 colour) {
        out.push_back({Kind::Text, r, colour, 0, std::move(t), size});
    };
    const auto& showing = simulation_.showing();
    // A visible banner is left out while an overlay shows, but stays visible in the simulation and
    // returns when the overlay ends.
    if (simulation_.bannerVisible() && !showing) {
        const float h = l.banner.size().y;
        rect(l.banner, {0.12f, 0.12f, 0.14f, 1});
        // Insets the inner box by 12% of the strip's height on each side, about 7 pixels for a
        // strip 60 high.
        ScreenRect inner{l.banner.min + glm::vec2(h * 0.12f), l.banner.max - glm::vec2(h * 0.12f)};
        rect(inner, {0.98f, 0.8f, 0.2f, 1}, h * 0.15f);
        text(inner, "Advertisement", h * 0.45f, {0.1f, 0.1f, 0.1f, 1});
    }
    if (!showing)
        return out;
    const bool video = showing->kind == AdKind::RewardedVideo;
    // Sizes follow the shorter screen side, so text and gaps keep their proportions in portrait
    // and landscape.
    const float unit = std::min(l.screen.size().x, l.screen.size().y);
    rect(l.screen, {0.03f, 0.03f, 0.05f, 0.97f});
    rect(l.panel, video ? glm::vec4(0.2f, 0.45f, 0.85f, 1) : glm::vec4(0.85f, 0.35f, 0.3f, 1),
         unit * 0.03f);
    text(l.panel, video ? "Rewarded video" : "Advertisement", unit * 0.07f, {1, 1, 1, 1});
    // The countdown in whole seconds, rounded up so it reads 5 4 3 2 1.
    const double left = simulation_.remaining(now);
    // With unit at 1000 the text box spans 70 to 170 pixels below the panel, clear of the progress
    // bar at 15 to 30. Subtracting moves down, as y points up.
    const glm::vec2 below{l.panel.centre().x, l.panel.min.y - unit * 0.12f};
    const ScreenRect countdown{below - glm::vec2(unit * 0.3f, unit * 0.05f),
                               below + glm::vec2(unit * 0.3f, unit * 0.05f)};
    text(countdown,
         left > 0 ? (video ? "Reward in " : "Closes in ") +
                        std::to_string(int(std::ceil(left - 1e-6))) + " s"
                  : (video ? "Reward earned" : ""),
         unit * 0.05f, {0.9f, 0.9f, 0.9f, 1});
    // Progress bar under the panel.
    const float share = float(1.0 - left / AdSimulation::adSeconds);
    ScreenRect bar{{l.panel.min.x, l.panel.min.y - unit * 0.03f},
                   {l.panel.max.x, l.panel.min.y - unit * 0.015f}};
    rect(bar, {0.3f, 0.3f, 0.3f, 1});
    rect({bar.min, {bar.min.x + (bar.max.x - bar.min.x) * share, bar.max.y}}, {1, 0.85f, 0.2f, 1});
    // Half the width as rounding makes the square button a circle. It comes last so that nothing
    // in the overlay hides it.
    rect(l.closeButton, {0.9f, 0.9f, 0.9f, 1}, l.closeButton.size().x * 0.5f);
    text(l.closeButton, "X", l.closeButton.size().y * 0.55f, {0.1f, 0.1f, 0.1f, 1});
    return out;
}

} // namespace engine
