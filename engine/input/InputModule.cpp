/*
 * Adds the input system to an engine at most once; a second call returns early and ignores its
 * options, so a script must come with the first.
 */
#include "engine/input/InputModule.hpp"

#include "engine/core/frame/Engine.hpp"
#include "engine/input/InputSystem.hpp"

namespace engine {

void installInputModule(Engine& engine, const InputOptions& options) {
    if (engine.subsystem<InputSystem>())
        return;
    auto system = std::make_unique<InputSystem>(engine);
    if (!options.script.empty())
        if (auto script = InputScript::load(options.script))
            system->playScript(std::move(*script));
    engine.addSubsystem(std::move(system));
}

} // namespace engine
