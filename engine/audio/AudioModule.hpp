// The audio module: AudioSource components and the audio system (SDL2_mixer in the
// window; recorded only in headless runs and tests).
#pragma once

namespace engine {

class Engine;

struct AudioOptions {
    bool device = false; // play through the audio device (the window's runs)
};

void installAudioModule(Engine& engine, const AudioOptions& options);

} // namespace engine
