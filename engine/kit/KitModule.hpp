// The character-controller kit: movement controller, input component, follow camera
// and the touch-controls rig with its joystick and run button.
#pragma once

namespace engine {

class Engine;
struct ModuleOptions;

void installKitModule(Engine& engine, const ModuleOptions& options);

} // namespace engine
