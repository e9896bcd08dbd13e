#include "game/match/Tutorial.hpp"

#include "game/ads/AdsManager.hpp"
#include "game/data/Keys.hpp"
#include "game/data/SceneChange.hpp"
#include "game/data/Scenes.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/services/PlayerPrefs.hpp"

namespace game::match {

namespace {
constexpr float panelDelay = 2; // seconds before the instruction panel appears
} // namespace

void Tutorial::start() {
    // Without the start scene there is no facade; the call is skipped with a warning.
    if (auto ads = game::ads::AdsManager::instanceOrWarn("HideBanner_Vumo"))
        ads->HideBanner_Vumo();
    invoke("onPanel", panelDelay);
}

void Tutorial::onPanel() {
    tutorialPanel->setActive(true);
}

void Tutorial::finished() {
    // Stored first, so the menu skips the tutorial from now on even if the load fails.
    engine::PlayerPrefs::setInt(data::keys::tutorial, 1);
    data::SceneChange::load(data::scenes::match);
}

} // namespace game::match
