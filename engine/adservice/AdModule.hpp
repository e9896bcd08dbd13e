// The ad service module: the desktop service, or the scripted one for tests, chosen by
// the module options (fill and outcome from --ads).
#pragma once

#include <string>

namespace engine {

class Engine;

struct AdServiceOptions {
    std::string outcome = "ready"; // fill and outcome: ready|none|close-early|fail
    bool scripted = false;         // tests: the scripted service instead of the desktop one
};

// Adds the ad system with its service; in the window its overlay is painted above the
// interface. An unknown outcome is logged and "ready" is used.
void installAdModule(Engine& engine, const AdServiceOptions& options);

} // namespace engine
