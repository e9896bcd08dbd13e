// The navigation module: NavMeshAgent and the navigation system that bakes each scene's
// walkable geometry and moves the agents (Recast, Detour and DetourCrowd underneath).
#pragma once

namespace engine {

class Engine;

void installNavModule(Engine& engine);

} // namespace engine
