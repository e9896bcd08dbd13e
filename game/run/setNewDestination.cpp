/*
 * Redirects AI runners that enter the trigger by giving their controller a randomly drawn target.
 */
#include "game/run/setNewDestination.hpp"

#include "game/run/EnemyControllerRun.hpp"

#include "engine/core/base/Log.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/services/Random.hpp"

namespace game::run {

void setNewDestination::onTriggerEnter(engine::Collider& other) {
    engine::GameObject& runner = other.gameObject();
    if (!runner.compareTag("Player"))
        return;
    auto* controller = runner.getComponent<EnemyControllerRun>();
    // The player's character can carry the same tag, so the presence of EnemyControllerRun is what
    // tells an AI runner apart.
    if (!controller)
        return; // the player's character is never redirected
    const int count = int(wayPonits.size());
    // An empty list would make the draw's upper bound -1.
    if (count == 0) {
        engine::Log::error("setNewDestination: wayPonits is empty; the runner keeps its path",
                           this);
        return;
    }
    controller->setTarget(wayPonits[engine::Random::range(0, count - 1)]);
}

} // namespace game::run
