// The match's registration with the engine's registry.
#pragma once

namespace game::match {

// Registers the match's components under "match.<Class>" with their scene fields and
// operations, the match's rows of the reward table ("time", "run", "pass" and its music),
// and the reset of the match's shared instance between test engines. Safe to call again.
void registerComponents();

} // namespace game::match
