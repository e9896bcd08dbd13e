#include "game/run/FallingTiles.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/physics/Collision.hpp"

#include <glm/glm.hpp>

namespace game::run {

namespace {
constexpr float kDrop = 0.2f;    // world units, scaled by the step's t
constexpr float kStep = 0.15f;   // t per frame
constexpr float kPause = 0.002f; // seconds between two moves: in practice one frame
} // namespace

void FallingTiles::start() {
    entered = false;
}

void FallingTiles::onCollisionEnter(const engine::Collision& collision) {
    if (entered || !collision.gameObject || !collision.gameObject->compareTag("Player"))
        return;
    entered = true;
    startCoroutine(moveDown());
}

engine::Coroutine FallingTiles::moveDown() {
    float t = 0;
    while (t < 1) {
        engine::Transform& tile = transform();
        const glm::vec3 p = tile.position();
        tile.setPosition(glm::mix(p, p - glm::vec3(0, kDrop, 0), t));
        t += kStep;
        co_await engine::waitForSeconds(kPause);
    }
    engine::destroy(gameObject());
}

} // namespace game::run
