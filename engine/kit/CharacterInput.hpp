// CharacterInput: the player's input component. Each frame it hands its movement
// controller the steering and run inputs — from the rig's joystick and run button, the
// keyboard (arrows, WASD, shift) and the game pad — but only while the touch-controls
// rig is shown; otherwise, and while disabled, the inputs are released.
#pragma once

#include "engine/core/object/Behaviour.hpp"

#include <cstdint>

namespace engine {

class MovementController;
class TouchControlsRig;

class CharacterInput final : public Behaviour {
public:
    Ref<TouchControlsRig> rig; // empty: the first rig of the loaded scenes

    void update() override;
    void onDisable() override;

private:
    [[nodiscard]] TouchControlsRig* findRig();
    Ref<TouchControlsRig> found_;
    std::uint64_t searchedAt_ = 0; // frame of the last search for a rig
    bool warnedNoRig_ = false;
};

} // namespace engine
