// The animation module: Animator, its descriptions under assets/anim/, and the animation
// system that advances them each frame.
#pragma once

namespace engine {

class Engine;
struct ModuleOptions;

void installAnimModule(Engine& engine, const ModuleOptions& options);

} // namespace engine
