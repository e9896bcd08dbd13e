// The match's registration with the engine's registry.
#pragma once

namespace game::match {

// Registers the match's components under "match.<Class>" with their scene fields and
// operations, and the reset of the match's shared instance between test engines. Safe to
// call again.
void registerComponents();

} // namespace game::match
