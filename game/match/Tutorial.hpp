// Tutorial: the guided first match. Hides the banner, shows the instruction panel after
// two seconds, and on a panel button records that the tutorial is done and opens the
// real match.
#pragma once

#include "engine/core/base/Ref.hpp"
#include "engine/core/object/Behaviour.hpp"

namespace engine {
class GameObject;
} // namespace engine

namespace game::match {

class Tutorial final : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> tutorialPanel; // the instruction panel

    // Hides the ad banner; schedules "onPanel" after 2 seconds.
    void start() override;

    // Named: shows the instruction panel.
    void onPanel();
    // A panel button: stores "tutorial" = 1, then loads the match.
    void finished();
};

} // namespace game::match
