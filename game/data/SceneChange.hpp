// SceneChange: how the game's folders change scene. The loading folder fills the route at
// registration, so that a change goes through the loading panel of the scene when it has
// one; with no route, or when the route leaves it, the scene loads directly. Like the
// reward table, the route is filled once and kept for the whole process.
#pragma once

#include <functional>
#include <string_view>
#include <variant>

namespace game::data {

class SceneChange {
public:
    SceneChange() = delete;

    // A scene by build index or by name.
    using Target = std::variant<int, std::string_view>;
    // Takes the change and returns true, or returns false to leave it to a direct load.
    using Route = std::function<bool(const Target&)>;

    // Replaces the route; {} removes it.
    static void setRoute(Route route);

    // Changes to the scene `buildIndex` or `name`, through the route when it takes it,
    // else with a direct load at the end of the frame.
    static void load(int buildIndex);
    static void load(std::string_view name);
};

} // namespace game::data
