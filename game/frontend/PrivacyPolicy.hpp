// PrivacyPolicy: the privacy-policy popup of the menu. Its yes button opens the policy
// page (its own address, not the one AdsManager::privacyPolicy opens).
#pragma once

#include "engine/core/object/Behaviour.hpp"

#include <string>

namespace game::frontend {

class PrivacyPolicy : public engine::Behaviour {
public:
    // The page the yes button opens (http or https).
    std::string privacyPolicyUrl = "https://fusetag.example.com/privacy-policy";

    // With an AdsManager: opens the page and closes; without one nothing happens.
    void btnYes();
    void btnNo();
};

} // namespace game::frontend
