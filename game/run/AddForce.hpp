// AddForce: a loose object of the course, set spinning when it starts and removed after
// ten seconds or when it falls into a revive zone.
#pragma once

#include "engine/core/base/Ref.hpp"
#include "engine/core/object/Behaviour.hpp"

namespace engine {
class Rigidbody;
} // namespace engine

namespace game::run {

class AddForce final : public engine::Behaviour {
public:
    engine::Ref<engine::Rigidbody> rb; // the body set spinning

    void start() override;
    void onTriggerEnter(engine::Collider& other) override;
};

} // namespace game::run
