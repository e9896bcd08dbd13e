// The ads folder's component types, registered with the engine's registry.
#pragma once

namespace game::ads {

// Registers ads.AdsManager with its fields and operations, the facade's own rows of the
// reward table, and the reset of its class-wide state between test engines. Safe to call
// again.
void registerComponents();

} // namespace game::ads
