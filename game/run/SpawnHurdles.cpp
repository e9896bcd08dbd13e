/*
 * Runs an endless coroutine that alternates one wait with one copy of the hazard, placed at the
 * component's position and rotation at that moment.
 */
#include "game/run/SpawnHurdles.hpp"

#include "engine/core/base/Log.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Transform.hpp"

namespace game::run {

namespace {
constexpr float kFirstRelease = 1;     // seconds from start to the first copy
constexpr float kRhythmDivisor = 1.3f; // the interval is delay / 1.3
} // namespace

void SpawnHurdles::start() {
    firstTime = false;
    startCoroutine(hurdleSpawning());
}

engine::Coroutine SpawnHurdles::hurdleSpawning() {
    if (!hurdle) {
        engine::Log::error("SpawnHurdles: no hurdle template; nothing is released", this);
        co_return;
    }
    for (;;) {
        if (!firstTime) {
            firstTime = true;
            co_await engine::waitForSeconds(kFirstRelease);
        } else {
            // The delay is read anew each round, so a change applies from the next wait. The
            // default 2.6 gives 2 s, hence releases at about 1, 3 and 5 s.
            co_await engine::waitForSeconds(delay / kRhythmDivisor);
        }
        engine::instantiate(hurdle, transform().position(), transform().rotation());
    }
}

} // namespace game::run
