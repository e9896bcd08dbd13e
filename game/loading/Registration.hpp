// The loading folder's component types, registered with the engine's registry.
#pragma once

namespace game::loading {

// Registers the loading folder's components with their fields and operations. Safe to
// call again.
void registerComponents();

} // namespace game::loading
