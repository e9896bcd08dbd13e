// facebook: the social-page popup. Its yes button opens the game's page, in the social
// network's own app when that is installed (asked through the device bridge), otherwise
// on the network's web site.
#pragma once

#include "engine/core/object/Behaviour.hpp"

#include <string>
#include <string_view>

namespace game::frontend {

class facebook : public engine::Behaviour {
public:
    // The game's page on the social network.
    std::string pageId = "100088231470652";
    // The network's web address for a page; the page id follows it directly.
    std::string webPageAddress = "https://www.facebook.com/";

    // The network's Android app.
    static constexpr std::string_view appPackage = "com.facebook.katana";

    void btnYes();
    // Opens the page when an AdsManager exists; the popup stays open.
    void FacebookClick();
    // Whether `package` is among the device's installed packages.
    bool checkPackageAppIsPresent(std::string package);
    // Hides the popup.
    void btnNo();
};

} // namespace game::frontend
