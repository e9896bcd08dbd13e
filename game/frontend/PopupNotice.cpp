/*
 * Passes the notice's stored name, texts and hide flag to the shared popup registry in one call
 * without arguments.
 */
#include "game/frontend/PopupNotice.hpp"

#include "game/frontend/GenericPopup.hpp"

#include "engine/core/Log.hpp"

namespace game::frontend {

void PopupNotice::Show() {
    if (!GenericPopup::instance) {
        engine::Log::warning(
            "No popup registry is loaded; the notice " + popupName + " is not shown.", this);
        return;
    }
    GenericPopup::instance->ShowPopup(popupName, heading, description, DisablePopup);
}

} // namespace game::frontend
