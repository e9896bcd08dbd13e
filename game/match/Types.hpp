// The match's component types, registered under "match.<Class>" with their scene fields
// and operations.
#pragma once

namespace game::match {

void registerTypes();

} // namespace game::match
