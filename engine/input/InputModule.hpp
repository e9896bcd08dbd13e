// The input module: Input's frame state, the raw event queue and input scripts.
#pragma once

#include <filesystem>

namespace engine {

class Engine;

struct InputOptions {
    std::filesystem::path script; // headless: timed input actions (JSON)
};

// Adds the InputSystem; with `options.script` set, plays that script (a script that
// cannot be read is logged and the run goes on without it).
void installInputModule(Engine& engine, const InputOptions& options);

} // namespace engine
