#include "game/loading/Registration.hpp"

#include "game/data/SceneChange.hpp"
#include "game/loading/Loading.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Reflection.hpp"

#include <string>

namespace game::loading {

namespace {

// The load starts on the next frame: the panel shows at once and the player waits no
// longer than the load takes.
constexpr float kSceneChangeDelay = 0;

// A change goes through the scene's panel (hidden until asked); a scene without one, a
// test scene say, loads directly.
bool changeThroughPanel(const data::SceneChange::Target& target) {
    Loading* panel = engine::findObjectOfType<Loading>(true);
    if (!panel)
        return false;
    if (const int* index = std::get_if<int>(&target))
        panel->LoadLevel(*index, kSceneChangeDelay);
    else
        panel->LoadLevel(std::string(std::get<std::string_view>(target)), kSceneChangeDelay);
    return true;
}

} // namespace

void registerComponents() {
    auto& registry = engine::Registry::instance();

    // LoadLevel takes a delay besides the scene, so code calls it, not buttons.
    registry.add<Loading>("loading.Loading")
        .field("loadingBar", &Loading::loadingBar)
        .field("LoadingCounter", &Loading::LoadingCounter);

    data::SceneChange::setRoute(changeThroughPanel);
}

} // namespace game::loading
