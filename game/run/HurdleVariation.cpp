/*
 * Runs one endless coroutine, started with the component, that shows a random cylinder, hides it
 * and pauses; an empty list ends it with an error before an index is drawn.
 */
#include "game/run/HurdleVariation.hpp"

#include "engine/core/base/Log.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/services/Random.hpp"

namespace game::run {

namespace {
constexpr float kRaised = 1;    // seconds a cylinder stays up
constexpr float kMaxGap = 0.5f; // seconds, longest pause between two cylinders
} // namespace

void HurdleVariation::start() {
    startCoroutine(enableHurdle());
}

engine::Coroutine HurdleVariation::enableHurdle() {
    if (cylinders.empty()) {
        engine::Log::error("HurdleVariation: cylinders is empty; nothing is raised", this);
        co_return;
    }
    for (;;) {
        // The integer upper bound is exclusive: three cylinders give range(0, 2), hence 0 or 1,
        // and a single one gives range(0, 0), hence 0.
        hurdelnum = engine::Random::range(0, int(cylinders.size()) - 1);
        cylinders[hurdelnum]->setActive(true);
        co_await engine::waitForSeconds(kRaised);
        // hurdelnum must still hold the index drawn above, or a different cylinder is hidden and
        // the raised one stays up.
        cylinders[hurdelnum]->setActive(false);
        co_await engine::waitForSeconds(engine::Random::range(0.0f, kMaxGap));
    }
}

} // namespace game::run
