// Class-wide state (a pending reward, a shared instance) that must not leak from one run
// of the engine into the next registers a reset here; every new test harness runs them.
#pragma once

#include <functional>

namespace engine::testing {

void registerReset(std::function<void()> reset);
void runResets();

} // namespace engine::testing
