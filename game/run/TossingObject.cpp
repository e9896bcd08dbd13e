/*
 * Passes the first contact point of a collision with a tagged runner to that runner's applyForce,
 * which does the throwing.
 */
#include "game/run/TossingObject.hpp"

#include "game/run/applyForce.hpp"

#include "engine/core/base/Log.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/physics/Collision.hpp"

namespace game::run {

void TossingObject::onCollisionEnter(const engine::Collision& collision) {
    engine::GameObject* runner = collision.gameObject.get();
    // The contact list must be checked here because front() on an empty one is undefined.
    if (!runner || !runner->compareTag("Player") || collision.contacts.empty())
        return;
    auto* bumper = runner->getComponent<applyForce>();
    if (!bumper) {
        engine::Log::error("TossingObject: " + runner->path() + " has no run.applyForce", this);
        return;
    }
    bumper->bounceObject(-collision.contacts.front().point);
}

} // namespace game::run
