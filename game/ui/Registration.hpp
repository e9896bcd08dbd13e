// The ui folder's component types, registered with the engine's registry.
#pragma once

namespace game::ui {

// Registers the parallax backgrounds and the motion and input helpers. Safe to call again.
void registerComponents();

} // namespace game::ui
