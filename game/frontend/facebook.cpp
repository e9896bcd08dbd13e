/*
 * The yes button leads to one of two addresses for the same page id. The installed packages are
 * read through the device bridge, and a match picks the app's own link, while no match or a failed
 * bridge call falls back to the web page.
 */
#include "game/frontend/facebook.hpp"

#include "game/ads/AdsManager.hpp"

#include "engine/core/base/Log.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/platform/DeviceBridge.hpp"
#include "engine/services/Application.hpp"

namespace game::frontend {

namespace {
// The class whose class-wide "currentActivity" is the running activity.
constexpr std::string_view kPlayerClass = "com.fusetag.engine.Player";
} // namespace

void facebook::btnYes() {
    FacebookClick();
}

void facebook::FacebookClick() {
    if (!ads::AdsManager::Instance())
        return;
    if (checkPackageAppIsPresent(std::string(appPackage)))
        engine::Application::openURL("fb://page/" + pageId);
    else
        engine::Application::openURL(webPageAddress + pageId);
}

bool facebook::checkPackageAppIsPresent(std::string package) {
    try {
        engine::BridgeValue activityValue =
            engine::DeviceBridge::getStatic(kPlayerClass, "currentActivity");
        auto* activity = std::get_if<std::shared_ptr<engine::BridgeObject>>(&activityValue);
        // A value of another type and an empty object pointer both become a BridgeError, so they
        // end in the same logged fallback as a failing bridge call.
        if (!activity || !*activity)
            throw engine::BridgeError("there is no current activity");
        auto packageManager = (*activity)->callObject("getPackageManager");
        // Flags of 0 request no extra details, as only the package name is compared.
        auto packages = packageManager->callObject("getInstalledPackages", {0});
        const int count = packages->callInt("size");
        for (int i = 0; i < count; ++i) {
            auto info = packages->callObject("get", {i});
            if (info->getString("packageName") == package)
                return true;
        }
    } catch (const engine::BridgeError& e) {
        engine::Log::error(std::string("Could not read the installed packages: ") + e.what(), this);
    }
    // Reached after a full search without a match and after a caught error alike.
    return false;
}

void facebook::btnNo() {
    gameObject().setActive(false);
}

} // namespace game::frontend
