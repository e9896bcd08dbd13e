#include "Autoplay.hpp"

#include "engine/core/Engine.hpp"
#include "engine/core/Scene.hpp"
#include "engine/core/Log.hpp"
#include "engine/input/Input.hpp"
#include "engine/input/InputSystem.hpp"
#include "engine/services/Application.hpp"
#include "engine/render/Camera.hpp"
#include "engine/services/Time.hpp"
#include "engine/ui/Button.hpp"

#if __has_include("game/match/Manager.hpp")
#include "game/match/BombController.hpp"
#include "game/match/Manager.hpp"
#define FUSETAG_AUTOPLAY_MATCH 1
#endif

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace app {

using namespace engine;

namespace {

// What the bot presses, in order of preference: the first shown button wired to one of
// these operations is the one a person would reach for.
const std::vector<std::string> pressOrder = {
    "AcceptConsent", // the consent question
    "btnNoClick",    // "later" on the rate-us popup
    "rewardAd",      // a reward offer
    "home",          // a result panel: back to the menu, which ends the session
    "onClickPlay",   // the menu's play button
};

// Plays a session through the same input a person uses: clicks go through the input
// system onto the screen points of buttons, steering through the game pad's stick.
class Autoplay final : public Subsystem {
public:
    // Before the input system turns the queue into this frame's state.
    [[nodiscard]] int order() const override { return -20; }

    void beginFrame() override {
        InputSystem* input = InputSystem::current();
        if (!input)
            return;
        double now = Time::realtimeSinceStartup();
        if (release_) {
            Input::simulateMouseUp(0, *release_);
            release_.reset();
            cooldownUntil_ = now + 0.5;
        }
        if (quitAt_ && now >= *quitAt_) {
            Log::info("Autoplay: the session is over.");
            Application::quit();
            return;
        }
        steer();
        // A video holds the screen: a person waits for it too.
        if (now < cooldownUntil_ || Input::blocked())
            return;
        std::string scene = Engine::current().activeScene().name();
        if (scene != scene_) {
            scene_ = scene;
            sceneSince_ = now;
        }
        // Give each scene a moment on screen before pressing on.
        if (now - sceneSince_ < 1.0)
            return;
        for (const auto& op : pressOrder) {
            if (op == "onClickPlay" && quitAt_)
                continue; // one session: back at the menu, the bot is done
            if (Button* b = findButton(op)) {
                // Read what came up before pressing it.
                if (b->instanceId() != candidate_) {
                    candidate_ = b->instanceId();
                    candidateSince_ = now;
                }
                if (now - candidateSince_ < 0.8)
                    return;
                if (auto point = input->locate(b->gameObject())) {
                    Log::info("Autoplay: presses " + b->gameObject().path());
                    Input::simulateMouseMove(*point);
                    Input::simulateMouseDown(0, *point);
                    release_ = *point;
                    if (op == "home")
                        quitAt_ = now + 3.0;
                    return;
                }
            }
        }
    }

private:
    static Button* findButton(const std::string& op) {
        Button* found = nullptr;
        Engine::current().forEachObject([&](GameObject& o) {
            if (found || !o.activeInHierarchy() || o.isDestroyed())
                return;
            for (Button* b : o.getComponents<Button>()) {
                if (!b->enabled() || !b->interactable)
                    continue;
                for (const auto& call : b->onClick.persistentCalls())
                    if (call.operation == op) {
                        found = b;
                        return;
                    }
            }
        });
        return found;
    }

    // Flees the nearest bomb holder; holding a bomb, chases the nearest free character.
    void steer() {
#ifdef FUSETAG_AUTOPLAY_MATCH
        auto manager = game::match::Manager::instance.get();
        if (!manager || manager->players.empty() || !manager->players[0]) {
            Input::simulateStick({0, 0});
            return;
        }
        auto& me = *manager->players[0];
        glm::vec3 pos = me.transform().position();
        float best = std::numeric_limits<float>::max();
        glm::vec3 goal = pos;
        for (std::size_t i = 1; i + 1 < manager->players.size(); ++i) {
            auto* other = manager->players[i].get();
            if (!other || !other->gameObject().activeInHierarchy())
                continue;
            if (me.bomber == other->bomber)
                continue; // only bomb holders to flee, or free characters to chase
            glm::vec3 p = other->transform().position();
            float d = glm::distance(glm::vec2(p.x, p.z), glm::vec2(pos.x, pos.z));
            if (d < best) {
                best = d;
                goal = p;
            }
        }
        glm::vec3 dir = me.bomber ? goal - pos : pos - goal;
        dir.y = 0;
        if (glm::length(dir) < 1e-3f || best > 12.0f) {
            // Nothing near: wander round the arena's middle so the bot keeps moving.
            float t = float(Time::time());
            dir = glm::vec3(std::cos(t * 0.7f), 0, std::sin(t * 0.7f)) * 4.0f - pos;
            dir.y = 0;
        }
        if (glm::length(dir) < 1e-3f) {
            Input::simulateStick({0, 0});
            return;
        }
        dir = glm::normalize(dir);
        // The stick steers relative to the camera, as a person's thumb does.
        glm::vec3 forward(0, 0, 1), right(1, 0, 0);
        if (Camera* cam = Camera::main()) {
            forward = cam->transform().forward();
            forward.y = 0;
            if (glm::length(forward) > 1e-3f)
                forward = glm::normalize(forward);
            right = glm::normalize(glm::cross(glm::vec3(0, 1, 0), forward));
        }
        Input::simulateStick({glm::dot(dir, right), glm::dot(dir, forward)});
#endif
    }

    std::uint64_t candidate_ = 0;
    double candidateSince_ = 0;
    std::optional<glm::vec2> release_;
    std::optional<double> quitAt_;
    double cooldownUntil_ = 0;
    std::string scene_;
    double sceneSince_ = 0;
};

} // namespace

std::unique_ptr<Subsystem> makeAutoplay() {
    return std::make_unique<Autoplay>();
}

} // namespace app
