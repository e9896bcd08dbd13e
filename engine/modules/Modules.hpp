// Installs every engine module (physics, navigation, animation, drawing, interface,
// input, audio, tweens, ad service, character kit) into an engine.
#pragma once

#include <filesystem>
#include <string>

namespace engine {

class Engine;

struct ModuleOptions {
    bool window = false;               // open the window and audio device
    std::string ads = "ready";         // ad service fill and outcome: ready|none|close-early|fail
    bool scriptedAds = false;          // tests: the scripted ad service instead of the desktop one
    std::filesystem::path inputScript; // headless: timed input actions (JSON)
    std::filesystem::path screenshot;  // write a PNG of the frame at screenshotAt, then quit
    double screenshotAt = 0;           // game seconds
};

void installModules(Engine& engine, const ModuleOptions& options);

} // namespace engine
