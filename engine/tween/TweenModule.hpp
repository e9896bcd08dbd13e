// The tween module: the tween system, advanced in step 7 on scaled game time.
#pragma once

namespace engine {

class Engine;
struct ModuleOptions;

void installTweenModule(Engine& engine, const ModuleOptions& options);

} // namespace engine
