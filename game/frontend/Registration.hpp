// The front end's component types, registered with the engine's registry.
#pragma once

namespace game::frontend {

// Registers the menu, its popups and the rate-us popup with their fields and operations,
// the menu's music row of the reward table, and the reset of their shared instances
// between test engines. Safe to call again.
void registerComponents();

} // namespace game::frontend
