// The run's component types, registered under "run.<Class>" with their scene fields and
// operations, and the run's rows of the ad facade's reward hooks.
#pragma once

namespace game::run {

void registerComponents();

} // namespace game::run
