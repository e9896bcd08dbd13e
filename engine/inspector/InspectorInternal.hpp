// Inside the inspector only: the debug shapes drawn over the 3D view.
#pragma once

namespace engine {

class Engine;
class Painter;
struct DebugViews;

// Draws the debug shapes `views` asks for, seen through the main camera.
void drawDebugShapes(Engine& engine, Painter& painter, const DebugViews& views);

} // namespace engine
