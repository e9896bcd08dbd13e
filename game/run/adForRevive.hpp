// adForRevive: the count-down of the revive offer. Restarts whenever its panel is shown,
// shows the no-thanks button near the end and, when the time runs out, hides the offer
// and shows the lose panel two seconds later.
#pragma once

#include "engine/core/base/Ref.hpp"
#include "engine/core/object/Behaviour.hpp"

namespace engine {
class GameObject;
class Image;
class Text;
} // namespace engine

namespace game::run {

class adForRevive final : public engine::Behaviour {
public:
    engine::Ref<engine::Image> fillingBar;       // filled by the remaining share of the time
    float timer = 5;                             // seconds: full length of the offer
    float maxTime = 3;                           // seconds left when no-thanks shows
    float currentTime = 0;                       // seconds left
    engine::Ref<engine::GameObject> noThanksBtn; // declines the offer
    engine::Ref<engine::GameObject> loosePanel;  // shown when the offer runs out
    engine::Ref<engine::GameObject> popUp;       // the offer itself, hidden when it runs out
    engine::Ref<engine::Text> time;              // remaining whole seconds
    bool loosed = false;                         // the offer has run out

    void onEnable() override;
    void update() override;

    // Named, 2 s after the offer ran out: shows loosePanel.
    void enableloose();
};

} // namespace game::run
