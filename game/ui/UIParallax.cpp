/*
 * Scrolls layered images by moving their texture windows, with x and y wrapped separately. An
 * empty layer list clears a flag that the shifting method tests first.
 */
#include "game/ui/UIParallax.hpp"

#include "engine/core/base/Log.hpp"
#include "engine/core/object/Reflection.hpp"
#include "engine/services/Time.hpp"

namespace game::ui {

namespace {
// The window's offset along one axis: past either edge it starts over at 0, not 1 back.
float wrap(float offset) {
    // Both limits still count as inside: 1 stays 1, while 0.99 + 0.02 = 1.01 becomes 0 and the
    // extra 0.01 is dropped.
    return offset < -1 || offset > 1 ? 0 : offset;
}
} // namespace

void ParallaxElement::reflect(engine::RecordBuilder<ParallaxElement>& b) {
    b.field("Image", &ParallaxElement::Image).field("Intensity", &ParallaxElement::Intensity);
}

void UIParallax::Parallaxing(glm::vec3 direction) {
    if (!_isInitialize || ParallaxLayers.empty())
        return;
    const float dt = engine::Time::deltaTime();
    for (const ParallaxElement& layer : ParallaxLayers) {
        const glm::vec3 d = direction * dt * layer.Intensity;
        if (!layer.Image)
            continue;
        // Taken by reference so the writes reach the image. Direction 1 at intensity 30 over a
        // 1/60 s frame moves the window by 0.5.
        engine::Rect& window = layer.Image->uvRect;
        window.x = wrap(window.x + d.x);
        window.y = wrap(window.y + d.y);
    }
}

void UIParallax::checkLayers() {
    if (ParallaxLayers.empty()) {
        engine::Log::warning(" The problem of UI Parallax initialization. Parallax layers are not "
                             "found. Please make sure component UIParallax is configured "
                             "correctly.",
                             this);
        _isInitialize = false;
    }
}

} // namespace game::ui
