// RateUS_Popup: the rate-us question. One copy serves the whole run (later copies remove
// themselves); it counts the menu's starts and the play modes' results and opens itself
// once more than displayPopupAfter of them have passed quietly, until the player rates.
#pragma once

#include "game/data/Keys.hpp"

#include "engine/core/base/Ref.hpp"
#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/GameObject.hpp"

#include <string>
#include <string_view>

namespace game::frontend {

class RateUS_Popup : public engine::Behaviour {
public:
    // The later button, hidden for the first seconds of an automatic showing.
    engine::Ref<engine::GameObject> BtnLater;
    // The one rate-us popup of the run.
    static engine::Ref<RateUS_Popup> instance;
    // Calls of CheckRateUS that pass quietly before the popup opens.
    int displayPopupAfter = 3;
    // The popup itself.
    engine::Ref<engine::GameObject> popUp;
    // Calls counted since the popup last opened by itself; never stored.
    int rateUScount = 0;
    // Host of the app store whose details page the rate button opens.
    std::string storeHost = "play.google.com";

    // The key that marks the game as rated.
    static constexpr std::string_view isRated = data::keys::isRated;
    // Seconds of game time the later button stays hidden.
    static constexpr float laterDelay = 4;

    // Becomes the instance and is kept across loads, or removes itself when there is one.
    void awake() override;

    // Counts a visit; opens the popup (true) once more than displayPopupAfter have passed.
    bool CheckRateUS();
    // CheckRateUS of the shared instance; a scene without a copy of the popup logs a
    // warning naming `caller` and counts nothing.
    static void checkRateUSOrWarn(std::string_view caller);
    void enableLater();
    void SetGameAsRated();
    // Opens the store page, marks the game rated, closes.
    void btnRateClick();
    // Closes; nothing is stored.
    void btnNoClick();

    // The store's details page of this application.
    [[nodiscard]] std::string storeUrl() const;
};

} // namespace game::frontend
