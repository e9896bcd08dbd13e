// TouchButton: an on-screen button that is held while a pointer presses it (the run
// button). Hidden, it lets go.
#pragma once

#include "engine/core/object/Behaviour.hpp"
#include "engine/ui/PointerHandler.hpp"

namespace engine {

class TouchButton final : public Behaviour, public PointerHandler {
public:
    [[nodiscard]] bool isHeld() const { return presses_ > 0; }

    [[nodiscard]] unsigned pointerEvents() const override { return Press; }
    void onPointerDown(const PointerEvent& e) override;
    void onPointerUp(const PointerEvent& e) override;
    void onDisable() override;

private:
    int presses_ = 0; // pointers pressing it now
};

} // namespace engine
