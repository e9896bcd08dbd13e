// Installs every engine module (physics, navigation, animation, drawing, interface,
// input, audio, tweens, ad service, character kit, content) into an engine, and wires the
// modules to one another where one serves another (the window's events to input, the camera's
// view of 3D objects to input scripts).
#pragma once

#include "engine/adservice/AdModule.hpp"
#include "engine/audio/AudioModule.hpp"
#include "engine/input/InputModule.hpp"
#include "engine/render/RenderModule.hpp"

namespace engine {

class Engine;

// Each module's own options; the modules without options take none.
struct ModuleOptions {
    InputOptions input;
    RenderOptions render;
    AudioOptions audio;
    AdServiceOptions ads;
};

void installModules(Engine& engine, const ModuleOptions& options);

} // namespace engine
