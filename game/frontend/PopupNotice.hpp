// PopupNotice: a notice that a button (or the notice's own showing) puts up through the
// named popup registry, for wiring that cannot pass ShowPopup's four arguments.
#pragma once

#include "engine/core/Behaviour.hpp"

#include <string>

namespace game::frontend {

class PopupNotice : public engine::Behaviour {
public:
    // The registry popup to show, and the texts it gets.
    std::string popupName = "null";
    std::string heading;
    std::string description;
    // Whether the popup hides itself a few seconds later.
    bool DisablePopup = true;

    // Shows the notice on the newest registry; warns when there is none.
    void Show();
};

} // namespace game::frontend
