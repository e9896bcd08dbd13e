// popupExit: the exit question of the menu. Each time it is shown it may pick one of its
// descriptions at random; yes quits, no closes.
#pragma once

#include "engine/core/base/Ref.hpp"
#include "engine/core/object/Behaviour.hpp"

#include <string>
#include <vector>

namespace engine {
class Text;
}

namespace game::frontend {

class popupExit : public engine::Behaviour {
public:
    // The possible descriptions.
    std::vector<std::string> descritions;
    // Whether showing the popup picks one of descritions.
    bool showRandomDescriptions = false;
    // Where the picked description goes.
    engine::Ref<engine::Text> descriptionText;

    // The popup is shown.
    void onEnable() override;
    // Quits the application.
    void btnYes();
    // Hides the popup.
    void btnNo();
};

} // namespace game::frontend
