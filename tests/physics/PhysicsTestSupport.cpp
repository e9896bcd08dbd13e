/*
 * Turns the collision and trigger callbacks of a test scene into records that can be counted, and
 * advances a harness by exact numbers of fixed steps. Both note() overloads write to the
 * recorder's own list and to one journal shared by the whole process. A harness must be built from
 * options(), whose hook registers the recorder type scenes name and empties the journal.
 */
#include "PhysicsTestSupport.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Reflection.hpp"

#include <gtest/gtest.h>

namespace phystest {

std::vector<std::string>& journal() {
    static std::vector<std::string> j;
    return j;
}

int ContactRecorder::count(std::string_view kind) const {
    int n = 0;
    for (const auto& h : heard)
        n += h.kind == kind;
    return n;
}

int ContactRecorder::count(std::string_view kind, std::string_view other) const {
    int n = 0;
    for (const auto& h : heard)
        n += h.kind == kind && h.other == other;
    return n;
}

const ContactRecorder::Heard* ContactRecorder::last(std::string_view kind) const {
    // Walks backwards so the newest match wins. The pointer is into `heard`, so a later report may
    // invalidate it.
    for (auto it = heard.rbegin(); it != heard.rend(); ++it)
        if (it->kind == kind)
            return &*it;
    return nullptr;
}

void ContactRecorder::note(const char* kind, const engine::Collision& c) {
    std::string other = c.gameObject ? c.gameObject->name() : "?";
    heard.push_back({kind, other, engine::Engine::current().time().fixedSteps, c});
    journal().push_back(name() + ":" + kind + ":" + other);
}

void ContactRecorder::note(const char* kind, engine::Collider& other) {
    heard.push_back({kind, other.name(), engine::Engine::current().time().fixedSteps, {}});
    journal().push_back(name() + ":" + kind + ":" + other.name());
}

engine::testing::HarnessOptions options() {
    engine::testing::HarnessOptions o;
    o.loadBuildList = false;
    o.configure = [](engine::Engine&) {
        engine::Registry::instance().add<ContactRecorder>("test.ContactRecorder");
        journal().clear();
    };
    return o;
}

void load(engine::testing::Harness& h, const std::string& sceneJson) {
    std::string err = h.loadSceneText(sceneJson);
    ASSERT_EQ(err, "") << sceneJson;
}

std::uint64_t fixedSteps(engine::testing::Harness& h) {
    return h.engine().time().fixedSteps;
}

void runFixedSteps(engine::testing::Harness& h, int steps) {
    const std::uint64_t target = fixedSteps(h) + std::uint64_t(steps);
    // The cap ends the loop if frames stop yielding steps: 5 steps allow 28 frames. The assertion
    // below also catches a frame that overshoots.
    for (int guard = 0; fixedSteps(h) < target && guard < steps * 4 + 8; ++guard)
        h.runFrames(1);
    ASSERT_EQ(fixedSteps(h), target);
}

} // namespace phystest
