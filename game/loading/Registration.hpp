// The loading folder's component types, registered with the engine's registry.
#pragma once

namespace game::loading {

// Registers the loading panel and the bundle downloader, and routes the game's scene
// changes through the panel of the scene when it has one. Safe to call again.
void registerComponents();

} // namespace game::loading
