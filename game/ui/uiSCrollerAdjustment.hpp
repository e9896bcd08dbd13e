// uiSCrollerAdjustment: scales the interface's drag threshold to the screen's pixel
// density, so a drag needs the same distance under the finger on every screen.
#pragma once

#include "engine/core/base/Ref.hpp"
#include "engine/core/object/Behaviour.hpp"
#include "engine/ui/EventSystem.hpp"

namespace game::ui {

class uiSCrollerAdjustment : public engine::Behaviour {
public:
    // The event system whose drag threshold is set.
    engine::Ref<engine::EventSystem> eventSystem;
    // Pixel density (per inch) at which referencePixelDrag applies.
    int referenceDPI = 100;
    // Drag threshold in pixels at referenceDPI.
    float referencePixelDrag = 8;
    // Adjust at creation with the screen's density.
    bool runOnCreate = true;

    void awake() override;
    // Sets the threshold to referencePixelDrag x screenDpi / referenceDPI, rounded to whole
    // pixels with ties to even.
    void UpdatePixelDrag(float screenDpi);
};

} // namespace game::ui
