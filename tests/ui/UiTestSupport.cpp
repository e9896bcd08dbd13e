/*
 * Feeds simulated mouse input to a harness and records which wired calls reach a component. Each
 * Receiver call appends text to a log and stamps the current frame, while update stamps the frame
 * in which it finds the log's length changed. The gesture functions run frames between press,
 * moves and release, and registerTypes supplies the names scene text uses.
 */
#include "UiTestSupport.hpp"

#include "engine/core/object/Reflection.hpp"
#include "engine/input/Input.hpp"
#include "engine/services/Time.hpp"

namespace uitest {

void Receiver::hit() {
    calls.push_back("hit");
    clickFrame = engine::Time::frameCount();
}
void Receiver::hitWith(int n) {
    calls.push_back("hitWith " + std::to_string(n));
    clickFrame = engine::Time::frameCount();
}
void Receiver::setFlag(bool on) {
    calls.push_back(on ? "setFlag true" : "setFlag false");
    clickFrame = engine::Time::frameCount();
}
void Receiver::say(std::string text) {
    calls.push_back("say " + text);
    clickFrame = engine::Time::frameCount();
}
void Receiver::update() {
    if (calls.size() != seen_) {
        seen_ = calls.size();
        updateSawClickFrame = engine::Time::frameCount();
    }
}

void registerTypes() {
    auto& r = engine::Registry::instance();
    r.add<Receiver>("uitest.Receiver")
        .op("hit", &Receiver::hit)
        .op("hitWith", &Receiver::hitWith)
        .op("setFlag", &Receiver::setFlag)
        .op("say", &Receiver::say);
    r.add<DragPanel>("uitest.DragPanel");
}

void click(engine::testing::Harness& h, glm::vec2 at) {
    engine::Input::simulateMouseMove(at);
    engine::Input::simulateMouseDown(0, at);
    h.runFrames(1);
    engine::Input::simulateMouseUp(0, at);
    h.runFrames(1);
}

void dragMouse(engine::testing::Harness& h, glm::vec2 from, glm::vec2 to, int steps) {
    engine::Input::simulateMouseDown(0, from);
    h.runFrames(1);
    for (int i = 1; i <= steps; ++i) {
        // With 4 steps the moves land at 25, 50, 75 and 100 percent, so the pointer is already at
        // `to` before the release.
        engine::Input::simulateMouseMove(from + (to - from) * (float(i) / float(steps)));
        h.runFrames(1);
    }
    engine::Input::simulateMouseUp(0, to);
    h.runFrames(1);
}

} // namespace uitest
