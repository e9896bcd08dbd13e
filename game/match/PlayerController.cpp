/*
 * Moves a 2D body from the two input axes: start looks the body up once, and update offsets it by
 * each frame's share of the speed, or does nothing while there is no body.
 */
#include "game/match/PlayerController.hpp"

#include "engine/core/base/Log.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/input/Input.hpp"
#include "engine/physics/Rigidbody2D.hpp"
#include "engine/services/Time.hpp"

namespace game::match {

void PlayerController::start() {
    body = getComponent<engine::Rigidbody2D>();
    if (!body)
        engine::Log::warning("Error initializing the player.Rigidbody not found!", this);
}

void PlayerController::update() {
    if (!body)
        return;
    const glm::vec2 axes(engine::Input::getAxis("Horizontal"), engine::Input::getAxis("Vertical"));
    const glm::vec2 from(transform().position());
    // With Speed 1, full right during a 0.02 s frame shifts the body 0.02 units.
    body->movePosition(from + axes * Speed * engine::Time::deltaTime());
}

} // namespace game::match
