// The interface module: Canvas, RectTransform, Image, Text, Button, Toggle and
// EventSystem, laid out, hit-tested and routed every frame (headless too), and painted
// in the window.
#pragma once

namespace engine {

class Engine;

// Registers the interface's component types and adds the UiSystem; input scripts can
// then press interface objects by path.
void installUiModule(Engine& engine);

// Registers the component types only (for tools that read scenes).
void registerUiTypes();

} // namespace engine
