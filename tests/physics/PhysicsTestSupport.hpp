// Shared pieces of the physics tests: a component that records every report it hears,
// and helpers that run exact numbers of fixed steps.
#pragma once

#include "engine/core/object/Behaviour.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/Collision.hpp"
#include "engine/testing/Harness.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace phystest {

// Everything any recorder heard, in order: "Self:kind:Other" with kind one of
// collisionEnter, collisionExit, triggerEnter, triggerStay, triggerExit.
std::vector<std::string>& journal();

class ContactRecorder : public engine::Behaviour {
public:
    struct Heard {
        std::string kind;
        std::string other;
        std::uint64_t step = 0; // fixed steps run when it was heard
        engine::Collision collision;
    };
    std::vector<Heard> heard;

    void onCollisionEnter(const engine::Collision& c) override { note("collisionEnter", c); }
    void onCollisionExit(const engine::Collision& c) override { note("collisionExit", c); }
    void onTriggerEnter(engine::Collider& o) override { note("triggerEnter", o); }
    void onTriggerStay(engine::Collider& o) override { note("triggerStay", o); }
    void onTriggerExit(engine::Collider& o) override { note("triggerExit", o); }

    [[nodiscard]] int count(std::string_view kind) const;
    [[nodiscard]] int count(std::string_view kind, std::string_view other) const;
    [[nodiscard]] const Heard* last(std::string_view kind) const;

private:
    void note(const char* kind, const engine::Collision& c);
    void note(const char* kind, engine::Collider& other);
};

// A harness with the test components registered.
engine::testing::HarnessOptions options();
// Loads `sceneJson` (objects only; settings optional) and fails the test on error.
void load(engine::testing::Harness& h, const std::string& sceneJson);
// Runs frames until `steps` more fixed steps have run.
void runFixedSteps(engine::testing::Harness& h, int steps);
[[nodiscard]] std::uint64_t fixedSteps(engine::testing::Harness& h);

} // namespace phystest
