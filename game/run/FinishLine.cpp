/*
 * Ranks runners by the order in which they enter the volume, with one counter shared by
 * computer-driven runners and the player. RunManager::instance must exist before the first runner
 * arrives, since a counted entry uses it directly.
 */
#include "game/run/FinishLine.hpp"

#include "game/run/EnemyControllerRun.hpp"
#include "game/run/RunManager.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/physics/Collider.hpp"

namespace game::run {

namespace {
constexpr int kPlaces = 3; // the player wins among the first three entries
} // namespace

void FinishLine::start() {
    playerNumber = 0;
}

void FinishLine::onTriggerEnter(engine::Collider& other) {
    engine::GameObject& runner = other.gameObject();
    if (!runner.compareTag("Player"))
        return;
    ++playerNumber;
    RunManager& manager = *RunManager::instance;
    const engine::Transform& at = runner.transform();
    if (auto* ai = runner.getComponent<EnemyControllerRun>()) {
        engine::instantiate(manager.destroyConfetti, at.position(), at.rotation());
        ai->finished = true;
        return;
    }
    // With two computer runners already in, the player's entry makes the count 3, and 3 > 3 is
    // false, so the player wins; after three of them, 4 > 3 means a loss.
    if (playerNumber > kPlaces) {
        manager.PlayerLoose();
        return;
    }
    engine::instantiate(manager.destroyConfetti, at.position(), at.rotation());
    manager.Playerwinner();
}

} // namespace game::run
