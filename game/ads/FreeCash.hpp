// FreeCash: the menu's free-cash popup. Each opening asks whether to watch a rewarded video;
// when the ad facade starts one (the non-pausing request, reward type "cash"), the reward
// popup shows the amount at once, otherwise the popup says that no video is available. The
// facade pays the amount when the video has been watched to the end.
#pragma once

#include "engine/core/base/Ref.hpp"
#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/ui/Text.hpp"

namespace game::ads {

class FreeCash : public engine::Behaviour {
public:
    // Cash offered for one video.
    int reward = 50;
    // Shown once the video has started.
    engine::Ref<engine::GameObject> popupGetReward;
    // Shown when no video could be started.
    engine::Ref<engine::GameObject> popupRewardNotAvailble;
    // The opening question, with the watch button that calls btnViewAdd.
    engine::Ref<engine::GameObject> popupViewAddsConfirmation;
    // Shows `reward` inside the reward popup.
    engine::Ref<engine::Text> cash;

    // Every opening starts from the question.
    void onEnable() override;

    // Asks the ad facade for a "cash" video; the reward popup when one started, the
    // no-video popup otherwise. The question hides either way.
    void btnViewAdd();
    // Hides the popup's own object.
    void btnClosePopup();
};

} // namespace game::ads
