/*
 * Fills the placeholders in a notice's two texts and hands them, with the popup name, to the
 * shared registry. The filling works on a copy, so the stored heading and description keep their
 * placeholders for the next showing.
 */
#include "game/frontend/PopupNotice.hpp"

#include "game/frontend/GenericPopup.hpp"

#include "engine/core/base/Log.hpp"

#include <string_view>

namespace game::frontend {

std::string PopupNotice::filled(std::string text) const {
    const std::string_view field = rewardCashField;
    std::size_t at = text.find(field);
    if (at == std::string::npos)
        return text;
    if (!chest) {
        engine::Log::error("The notice " + popupName + " names " + std::string(field) +
                               " but has no chest to take the amount from.",
                           this);
        return text;
    }
    const std::string amount = std::to_string(chest->cashPaid());
    // The search resumes behind the inserted digits: with amount 250 and a field at 4, it goes on
    // from 7.
    for (; at != std::string::npos; at = text.find(field, at + amount.size()))
        text.replace(at, field.size(), amount);
    return text;
}

void PopupNotice::Show() {
    if (!GenericPopup::instance) {
        engine::Log::warning(
            "No popup registry is loaded; the notice " + popupName + " is not shown.", this);
        return;
    }
    GenericPopup::instance->ShowPopup(popupName, filled(heading), filled(description),
                                      DisablePopup);
}

} // namespace game::frontend
