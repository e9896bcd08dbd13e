// setNewDestination: a trigger volume on the course that hands each AI runner passing
// through it one of its way points, drawn at random.
#pragma once

#include "engine/core/base/Ref.hpp"
#include "engine/core/object/Behaviour.hpp"

#include <vector>

namespace engine {
class Transform;
} // namespace engine

namespace game::run {

class setNewDestination final : public engine::Behaviour {
public:
    // Candidate destinations; the last entry is never handed out (unless it is the only one).
    std::vector<engine::Ref<engine::Transform>> wayPonits;

    void onTriggerEnter(engine::Collider& other) override;
};

} // namespace game::run
