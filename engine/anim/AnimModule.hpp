// The animation module: Animator, its descriptions under assets/anim/, and the animation
// system that advances them each frame.
#pragma once

namespace engine {

class Engine;

void installAnimModule(Engine& engine);

} // namespace engine
