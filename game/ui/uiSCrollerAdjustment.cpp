#include "game/ui/uiSCrollerAdjustment.hpp"

#include "engine/core/base/Log.hpp"
#include "engine/platform/Screen.hpp"

#include <cmath>
#include <limits>

namespace game::ui {

void uiSCrollerAdjustment::awake() {
    if (runOnCreate)
        UpdatePixelDrag(engine::Screen::dpi());
}

void uiSCrollerAdjustment::UpdatePixelDrag(float screenDpi) {
    if (!eventSystem) {
        engine::Log::warning("Trying to set pixel drag for adapting to screen dpi, but there is "
                             "no event system assigned to the script",
                             this);
        return;
    }
    const float pixels = referencePixelDrag * (screenDpi / float(referenceDPI));
    // A density or reference of 0 gives no number of pixels; leave the threshold alone.
    if (!std::isfinite(pixels) || std::fabs(pixels) >= float(std::numeric_limits<int>::max())) {
        engine::Log::error("uiSCrollerAdjustment cannot scale the drag threshold to a density of " +
                               std::to_string(screenDpi) + " against a reference of " +
                               std::to_string(referenceDPI) + "; it stays at " +
                               std::to_string(eventSystem->pixelDragThreshold) + ".",
                           this);
        return;
    }
    // Ties to the even neighbour (the default rounding mode): 12.5 gives 12.
    eventSystem->pixelDragThreshold = static_cast<int>(std::nearbyint(pixels));
}

} // namespace game::ui
