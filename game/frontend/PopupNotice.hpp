// PopupNotice: a notice that a button (or the notice's own showing) puts up through the
// named popup registry, for wiring that cannot pass ShowPopup's four arguments. A chest's
// notice names the chest, so the amount it tells is the one the chest pays.
#pragma once

#include "game/data/CashOffer.hpp"

#include "engine/core/base/Ref.hpp"
#include "engine/core/object/Behaviour.hpp"

#include <string>

namespace game::frontend {

class PopupNotice : public engine::Behaviour {
public:
    // Stands for the chest's rewardCash in the heading and the description.
    static constexpr const char* rewardCashField = "{rewardCash}";

    // The registry popup to show, and the texts it gets.
    std::string popupName = "null";
    std::string heading;
    std::string description;
    // Whether the popup hides itself a few seconds later.
    bool DisablePopup = true;
    // The chest whose rewardCash fills the texts' {rewardCash}; optional.
    engine::Ref<data::CashOffer> chest;

    // Shows the notice on the newest registry; warns when there is none.
    void Show();

private:
    // `text` with every {rewardCash} filled in; as it stands, with an error line, when
    // there is no chest to take the amount from.
    [[nodiscard]] std::string filled(std::string text) const;
};

} // namespace game::frontend
