#include "game/data/SceneChange.hpp"

#include "engine/core/frame/SceneManager.hpp"

#include <utility>

namespace game::data {

namespace {

// Function-local, so the route may be filled from any registration, whatever the order in
// which the process builds its statics.
SceneChange::Route& route() {
    static SceneChange::Route r;
    return r;
}

void change(const SceneChange::Target& target) {
    if (route() && route()(target))
        return;
    std::visit([](auto scene) { engine::SceneManager::loadScene(scene); }, target);
}

} // namespace

void SceneChange::setRoute(Route r) {
    route() = std::move(r);
}

void SceneChange::load(int buildIndex) {
    change(buildIndex);
}

void SceneChange::load(std::string_view name) {
    change(name);
}

} // namespace game::data
