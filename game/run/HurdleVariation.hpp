// HurdleVariation: a group of pop-up cylinders of which one at a time comes up for a
// second, with a random gap of up to half a second between two.
#pragma once

#include "engine/core/base/Ref.hpp"
#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/Coroutine.hpp"

#include <vector>

namespace engine {
class GameObject;
} // namespace engine

namespace game::run {

class HurdleVariation final : public engine::Behaviour {
public:
    // The cylinders, hidden in the scene; the last one is never raised (unless it is the
    // only one).
    std::vector<engine::Ref<engine::GameObject>> cylinders;
    int hurdelnum = 0; // index of the cylinder now raised

    void start() override;

    // Raises one cylinder for 1 s, waits 0..0.5 s, then anew.
    engine::Coroutine enableHurdle();
};

} // namespace game::run
