// Shared set-up of the front-end tests: the way into the menu (through the start scene, or
// directly as --scene does) and pressing its buttons.
#pragma once

#include "../ads/AdsTestScenes.hpp"

#include "engine/core/frame/SceneManager.hpp"
#include "engine/services/PlayerPrefs.hpp"
#include "engine/ui/Button.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace menutest {

// Launches with consent answered and runs until the start scene has handed over to the
// menu and the menu has started.
inline void enterMenuThroughStart(engine::testing::Harness& h) {
    engine::PlayerPrefs::setInt("isConsentYes", 1);
    ASSERT_EQ(h.loadSceneFile("start"), "");
    ASSERT_TRUE(h.runUntil([] { return engine::SceneManager::activeScene().name() == "menu"; }, 5));
    h.runFrames(1);
}

// Loads the menu directly: no AdsManager exists.
inline void enterMenuDirectly(engine::testing::Harness& h) {
    ASSERT_EQ(h.loadSceneFile("menu"), "");
    h.runFrames(1);
}

// Clicks the button at `path` and runs the frame that handles the click.
inline void press(engine::testing::Harness& h, std::string_view path) {
    auto* button = h.component<engine::Button>(path);
    ASSERT_NE(button, nullptr) << path;
    button->press();
    h.runFrames(1);
}

inline bool shown(const engine::testing::Harness& h, std::string_view path) {
    engine::GameObject* o = h.find(path);
    return o && o->activeInHierarchy();
}

// The links handed to the system, in order.
inline std::vector<std::string> urls(const engine::testing::Harness& h) {
    std::vector<std::string> out;
    for (const auto& e : h.events("url"))
        out.push_back(e.value("url", ""));
    return out;
}

} // namespace menutest
