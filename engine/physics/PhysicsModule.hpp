// The physics module: Rigidbody, the colliders, Rigidbody2D and the physics world that
// steps them at every fixed step (Bullet underneath).
#pragma once

namespace engine {

class Engine;

void installPhysicsModule(Engine& engine);

} // namespace engine
