/*
 * Feeds the target's displacement since the last applied shift to the inherited Parallaxing, and
 * does nothing without a target.
 */
#include "game/ui/FollowParallax.hpp"

#include "engine/core/base/Log.hpp"
#include "engine/core/object/Transform.hpp"

namespace game::ui {

namespace {
// Squared distance under which the target counts as not having moved.
constexpr float kStillDistanceSquared = 9.99999944e-11f;
} // namespace

void FollowParallax::start() {
    if (!Target)
        engine::Log::warning("Warning. Parallax will be static. Target object not found. Please "
                             "make sure component UIParallax is configured correctly.",
                             this);
    checkLayers();
}

void FollowParallax::update() {
    if (!Target)
        return;
    const glm::vec3 position = Target->transform().position();
    const glm::vec3 moved = position - _targetOldPosition;
    // The old position stays put on this return, so slow drift adds up: steps of 0.000004 pass the
    // 0.00001 threshold on the third frame.
    if (glm::dot(moved, moved) < kStillDistanceSquared)
        return;
    Parallaxing(moved);
    _targetOldPosition = position;
}

} // namespace game::ui
