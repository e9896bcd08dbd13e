/*
 * Draws a fresh intensity each frame with no smoothing, and looks the Light up every time, so one
 * added later is picked up.
 */
#include "game/match/LightControl.hpp"

#include "engine/core/base/Log.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/render/Light.hpp"
#include "engine/services/Random.hpp"

namespace game::match {

namespace {
constexpr float lowest = 4; // intensity range of the flicker, both ends included
constexpr float highest = 5;
} // namespace

void LightControl::update() {
    nRand = engine::Random::range(lowest, highest);
    if (auto* light = getComponent<engine::Light>()) {
        light->intensity = nRand;
    } else if (!reportedNoLight_) {
        // Latched so that a missing Light logs one error, not one per frame.
        reportedNoLight_ = true;
        engine::Log::error("LightControl: no Light on " + name() + " to flicker", this);
    }
}

} // namespace game::match
