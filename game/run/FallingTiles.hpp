// FallingTiles: a floor tile that sinks over seven frames and vanishes once a runner
// steps on it.
#pragma once

#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/Coroutine.hpp"

namespace game::run {

class FallingTiles final : public engine::Behaviour {
public:
    bool entered = false; // stepped on, sinking

    void start() override;
    void onCollisionEnter(const engine::Collision& collision) override;

    // Lowers the tile by 0.2 × t for t = 0, 0.15, ... 0.9, a frame apart, then removes it.
    engine::Coroutine moveDown();
};

} // namespace game::run
