// The tween module: the tween system, advanced in step 7 on scaled game time.
#pragma once

namespace engine {

class Engine;

void installTweenModule(Engine& engine);

} // namespace engine
