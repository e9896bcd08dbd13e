// UIParallax: layered interface backgrounds. Each layer is an image showing a window onto a
// repeating texture; a shift moves every window by a shared direction scaled by the frame's
// duration and the layer's own intensity, so layers with larger intensities seem nearer.
// ConstantParallax and FollowParallax decide the direction.
#pragma once

#include "engine/core/base/Ref.hpp"
#include "engine/core/object/Behaviour.hpp"
#include "engine/ui/Image.hpp"

#include <glm/glm.hpp>

#include <vector>

namespace engine {
template <class R> class RecordBuilder;
}

namespace game::ui {

// One layer.
struct ParallaxElement {
    // The image whose texture window moves; none: the layer is skipped.
    engine::Ref<engine::Image> Image;
    // The layer's speed factor (0 to 100 in the scene).
    float Intensity = 0;

    static void reflect(engine::RecordBuilder<ParallaxElement>& b);
};

class UIParallax : public engine::Behaviour {
public:
    // The layers, shifted in list order.
    std::vector<ParallaxElement> ParallaxLayers;
    // Cleared when the first frame finds no layers; nothing shifts while it is false.
    bool _isInitialize = true;

    // Moves every layer's window by `direction` x the frame's duration x its intensity (x
    // and y only); an offset that passes -1 or 1 jumps back to 0.
    void Parallaxing(glm::vec3 direction);

protected:
    // The first frame's check of the layer list, shared by the drivers.
    void checkLayers();
};

} // namespace game::ui
