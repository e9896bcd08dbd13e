#include "engine/input/InputModule.hpp"

#include "engine/core/Engine.hpp"
#include "engine/input/InputSystem.hpp"
#include "engine/modules/Modules.hpp"

namespace engine {

void installInputModule(Engine& engine, const ModuleOptions& options) {
    if (engine.subsystem<InputSystem>())
        return;
    auto system = std::make_unique<InputSystem>(engine);
    if (!options.inputScript.empty())
        if (auto script = InputScript::load(options.inputScript))
            system->playScript(std::move(*script));
    engine.addSubsystem(std::move(system));
}

} // namespace engine
