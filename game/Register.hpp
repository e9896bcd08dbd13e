// Registers every game component type with the engine's registry. Call it once per engine,
// before the first scene loads.
#pragma once

namespace game {

void registerTypes();

} // namespace game
