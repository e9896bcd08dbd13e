#include "game/run/adForRevive.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/services/Time.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace game::run {

namespace {
constexpr float kLoosePanelDelay = 2; // seconds from running out to the lose panel
} // namespace

void adForRevive::onEnable() {
    loosed = false;
    currentTime = timer;
}

void adForRevive::update() {
    currentTime -= engine::Time::deltaTime();
    const float share = timer != 0 ? currentTime / timer : 0.0f;
    fillingBar->setFillAmount(std::clamp(share, 0.0f, 1.0f));
    if (currentTime <= maxTime)
        noThanksBtn->setActive(true);
    if (currentTime > 0) {
        // Ties go to the even neighbour (the default rounding mode).
        time->setText(std::to_string(static_cast<long long>(std::nearbyint(currentTime))));
    } else if (!loosed) {
        loosed = true;
        popUp->setActive(false);
        invoke("enableloose", kLoosePanelDelay);
    }
}

void adForRevive::enableloose() {
    loosePanel->setActive(true);
}

} // namespace game::run
