// PlayerController: moves a flat (2D) body by the "Horizontal" and "Vertical" axes.
#pragma once

#include "engine/core/base/Ref.hpp"
#include "engine/core/object/Behaviour.hpp"

namespace engine {
class Rigidbody2D;
} // namespace engine

namespace game::match {

class PlayerController final : public engine::Behaviour {
public:
    float Speed = 1;                       // world units per second at full axis
    engine::Ref<engine::Rigidbody2D> body; // found on the first frame

    // Finds the flat body on this object; warns when there is none.
    void start() override;
    // Moves the body by (h, v) x Speed x the frame's scaled time.
    void update() override;
};

} // namespace game::match
