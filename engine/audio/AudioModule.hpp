// The audio module: AudioSource components and the audio system (SDL2_mixer in the
// window; recorded only in headless runs and tests).
#pragma once

namespace engine {

class Engine;
struct ModuleOptions;

void installAudioModule(Engine& engine, const ModuleOptions& options);

} // namespace engine
