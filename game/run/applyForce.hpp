// applyForce: on every runner. Throws it back when a hazard hits it, taking control away
// for a second; for the player's character, moves the revive point at checkpoints and
// opens the revive offer in a revive zone.
#pragma once

#include "engine/core/base/Ref.hpp"
#include "engine/core/object/Behaviour.hpp"

#include <glm/vec3.hpp>

namespace engine {
class CharacterInput;
class GameObject;
class MovementController;
class NavMeshAgent;
class Rigidbody;
} // namespace engine

namespace game::run {

class EnemyControllerRun;

class applyForce final : public engine::Behaviour {
public:
    engine::Ref<EnemyControllerRun> ec;                 // the AI runner's controller, else empty
    engine::Ref<engine::Rigidbody> rb;                  // the runner's body
    engine::Ref<engine::NavMeshAgent> ai;               // empty on the player: decides each branch
    engine::Ref<engine::MovementController> controller; // the player's movement controller
    engine::Ref<engine::CharacterInput> input;          // the player's input component
    engine::Ref<engine::GameObject> headPin;            // marker on the character, shown at start

    void start() override;
    void onTriggerEnter(engine::Collider& other) override;

    // Throws the runner by -(pos + (0, 120, 0)) times 200 (AI) or 100 (player) and takes
    // control away for 1 s. Hazards pass the negated world contact point.
    void bounceObject(glm::vec3 pos);
    // Named, 1 s after a bump: the AI runner gets its agent back.
    void enableNavMesh();
    // Named, 1 s after a bump: the player gets control back, rotation frozen again.
    void enablePlayer();
};

} // namespace game::run
