// MainMenuButton: the handlers of the menu's popup buttons — exit, rate, more games,
// privacy policy, social page and free cash — each showing its popup.
#pragma once

#include "engine/core/base/Ref.hpp"
#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/GameObject.hpp"

namespace game::frontend {

class MainMenuButton : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> popupMoreGame;
    engine::Ref<engine::GameObject> popupPrivcyPolicy;
    engine::Ref<engine::GameObject> popupFacebook;
    engine::Ref<engine::GameObject> popupFreeCash;
    engine::Ref<engine::GameObject> popupExit;

    // Shows the exit question, then asks the AdsManager (when there is one) for its ad.
    void OnClickExit();
    // Opens the rate-us popup at once, without counting.
    void OnClickRateus();
    void OnClickMoreGames();
    void OnClickPrivcyPolicy();
    void OnclickFacebook();
    void OnClickbtnFreeCash();
};

} // namespace game::frontend
