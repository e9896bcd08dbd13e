// The ad service module: the desktop service, or the scripted one for tests, chosen by
// the module options (fill and outcome from --ads).
#pragma once

namespace engine {

class Engine;
struct ModuleOptions;

void installAdModule(Engine& engine, const ModuleOptions& options);

} // namespace engine
