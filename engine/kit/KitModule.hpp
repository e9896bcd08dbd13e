// The character-controller kit: movement controller, input component, follow camera
// and the touch-controls rig with its joystick and run button.
#pragma once

namespace engine {

class Engine;

void installKitModule(Engine& engine);

} // namespace engine
