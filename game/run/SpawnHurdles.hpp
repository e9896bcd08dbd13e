// SpawnHurdles: releases a copy of its hazard 1 s after the scene starts and then every
// delay / 1.3 seconds, for as long as the scene lives.
#pragma once

#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/Coroutine.hpp"
#include "engine/core/scene/Prefab.hpp"

namespace game::run {

class SpawnHurdles final : public engine::Behaviour {
public:
    engine::Prefab hurdle;  // the hazard to release
    float delay = 2.6f;     // seconds × 1.3 between releases
    bool firstTime = false; // the first release has been scheduled

    void start() override;

    // One wait and one release, then anew.
    engine::Coroutine hurdleSpawning();
};

} // namespace game::run
