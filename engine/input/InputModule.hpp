// The input module: Input's frame state, the raw event queue and input scripts.
#pragma once

namespace engine {

class Engine;
struct ModuleOptions;

// Adds the InputSystem; with `options.inputScript` set, plays that script (a script that
// cannot be read is logged and the run goes on without it).
void installInputModule(Engine& engine, const ModuleOptions& options);

} // namespace engine
