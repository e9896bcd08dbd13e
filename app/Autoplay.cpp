#include "Autoplay.hpp"

#include "engine/core/base/Log.hpp"
#include "engine/core/frame/Engine.hpp"
#include "engine/core/object/Scene.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/input/Input.hpp"
#include "engine/input/InputSystem.hpp"
#include "engine/render/Camera.hpp"
#include "engine/services/Application.hpp"
#include "engine/services/Time.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Selectable.hpp"
#include "engine/ui/UiSystem.hpp"
#include "game/match/BombController.hpp"
#include "game/match/Manager.hpp"
#include "game/match/tutorialEnemy.hpp"

#include "game/frontend/Sample.hpp"

#include "game/run/FinishLine.hpp"
#include "game/run/RunManager.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/nav/NavMesh.hpp"
#include "engine/nav/NavigationSystem.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace app {

using namespace engine;

namespace {

// What the bot presses, in order of preference: the first shown button wired to one of
// these operations is the one a person would reach for.
const std::vector<std::string> pressOrder = {
    "BtnContinue",   // the splash: on once the content is in (or without it, after an error)
    "AcceptConsent", // the consent question
    "btnNoClick",    // "later" on the rate-us popup
    "rewardAd",      // a reward offer
    "finished",      // the tutorial's message, once the bomb is passed
    "WatchAd",       // the run's revive offer
    "next",          // the match's result panel: on into the run
    "home",          // a result panel: back to the menu, which ends the session
    // The menu's chest when it shows open; the free-cash offer once a session: its
    // question's watch button, then its popup's close button once read.
    "GetReward", "btnViewAdd", "btnClosePopup", "OnClickbtnFreeCash",
    "onClickPlay", // the menu's play button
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
            if (op == "OnClickbtnFreeCash" && freeCashTaken_)
                continue;
            if (op == "next" && scene_ != "match")
                continue; // the run's next leads back into a match: go home instead
            if (op == "onClickPlay" && visitSelection(now, *input))
                return; // first a look at the characters
            if (Button* b = op == "finished" ? tutorialFinishButton() : findButton(op)) {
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
                    if (op == "btnViewAdd")
                        freeCashTaken_ = true;
                    return;
                }
            }
        }
    }

private:
    // The engine keeps the enabled selectables of active objects, so a scene's other
    // objects cost nothing here: the run has hundreds.
    static Button* findButton(const std::string& op) {
        UiSystem* ui = UiSystem::current();
        if (!ui)
            return nullptr;
        for (Selectable* s : ui->selectables()) {
            auto* b = dynamic_cast<Button*>(s);
            if (!b || !b->interactable || b->gameObject().isDestroyed())
                continue;
            for (const auto& call : b->onClick.persistentCalls())
                if (call.operation == op)
                    return b;
        }
        return nullptr;
    }

    // The tutorial's runner while the tutorial is being played, or nullptr.
    static game::match::tutorialEnemy* tutorialRunner() {
        auto* runner = findObjectOfType<game::match::tutorialEnemy>();
        return runner && !runner->gameObject().isDestroyed() ? runner : nullptr;
    }

    // The bomb has gone over once the runner shows it.
    static bool tutorialPassed(const game::match::tutorialEnemy& runner) {
        return runner.bombon && runner.bombon->activeInHierarchy();
    }

    // The button on the tutorial's message that leads into the match; none until the
    // message shows (the panel's skip button would end the tutorial before playing it).
    static Button* tutorialFinishButton() {
        Button* found = nullptr;
        auto* runner = tutorialRunner();
        if (!runner || !runner->canvas || !runner->canvas->activeInHierarchy())
            return nullptr;
        const Transform& message = runner->canvas->transform();
        Engine::current().forEachObject([&](GameObject& o) {
            if (found || !o.activeInHierarchy() || !o.transform().isChildOf(message))
                return;
            for (Button* b : o.getComponents<Button>())
                if (b->enabled() && b->interactable)
                    for (const auto& call : b->onClick.persistentCalls())
                        if (call.operation == "finished")
                            found = b;
        });
        return found;
    }

    // Presses `object` on the screen as a person would; false when it is not on screen.
    bool click(GameObject& object, const InputSystem& input) {
        auto point = input.locate(object);
        if (!point)
            return false;
        Log::info("Autoplay: presses " + object.path());
        Input::simulateMouseMove(*point);
        Input::simulateMouseDown(0, *point);
        release_ = *point;
        return true;
    }

    // A shown button with a wired SetActive(`open`) on the object that holds the character
    // selection: the way in from the menu (true) or the way back out (false).
    static Button* selectionToggle(bool open) {
        Button* found = nullptr;
        Engine::current().forEachObject([&](GameObject& o) {
            if (found || !o.activeInHierarchy() || o.isDestroyed())
                return;
            for (Button* b : o.getComponents<Button>())
                for (const auto& call : b->onClick.persistentCalls())
                    if (call.operation == "SetActive" && call.target &&
                        call.target->getComponentInChildren<game::frontend::Sample>(true) &&
                        std::holds_alternative<bool>(call.arg) && std::get<bool>(call.arg) == open)
                        found = b;
        });
        return found;
    }

    // The tutorial: runs "Player (1)" into the runner to pass the bomb, then stands still.
    // Returns false outside the tutorial.
    bool steerTutorial() {
        auto* runner = tutorialRunner();
        GameObject* me = runner ? GameObject::find("Player (1)") : nullptr;
        if (!runner || !me)
            return false;
        if (tutorialPassed(*runner)) {
            Input::simulateStick({0, 0});
            return true;
        }
        glm::vec3 dir = runner->transform().position() - me->transform().position();
        dir.y = 0;
        Input::simulateStick(stickToward(dir));
        return true;
    }

    // The stick that runs along world direction `dir`, relative to the main camera as a
    // person's thumb steers.
    static glm::vec2 stickToward(glm::vec3 dir) {
        if (glm::length(dir) < 1e-3f)
            return {0, 0};
        dir = glm::normalize(dir);
        glm::vec3 forward(0, 0, 1), right(1, 0, 0);
        if (Camera* cam = Camera::main()) {
            forward = cam->transform().forward();
            forward.y = 0;
            if (glm::length(forward) > 1e-3f)
                forward = glm::normalize(forward);
            right = glm::normalize(glm::cross(glm::vec3(0, 1, 0), forward));
        }
        return {glm::dot(dir, right), glm::dot(dir, forward)};
    }

    static bool shown(const Ref<GameObject>& o) { return o && o->activeInHierarchy(); }

    // The character selection, once, before the first press of play: opens it, steps the
    // carousel with the arrow keys to a locked character and watches a video for it, then
    // selects an unlocked one and goes back. True while it has the bot's attention.
    bool visitSelection(double now, const InputSystem& input) {
        using game::frontend::Sample;
        if (selection_ == Selection::Done)
            return false;
        if (keyUp_) {
            Input::simulateKeyUp(*keyUp_);
            keyUp_.reset();
            stepSince_ = now;
            return true;
        }
        Sample* sample = Sample::instance.get();
        const bool open = sample && sample->gameObject().activeInHierarchy();
        if (selection_ == Selection::Closed) {
            if (!findButton("onClickPlay"))
                return false; // not at the menu yet
            Button* in = selectionToggle(true);
            if (!in) {
                selection_ = Selection::Done; // not offered yet (before the tutorial)
                return false;
            }
            if (click(in->gameObject(), input)) {
                Log::info("Autoplay: looks at the characters.");
                selection_ = Selection::Watch;
                stepSince_ = now;
            }
            return true;
        }
        if (!open || now - stepSince_ < 0.8)
            return true;
        auto* deck = sample->cardDeck.get();
        if (!deck || deck->isAnimating || deck->offsett != float(deck->index))
            return true; // let the card come to rest
        auto step = [&](KeyCode key) {
            Input::simulateKeyDown(key);
            keyUp_ = key;
            ++steps_;
        };
        switch (selection_) {
        case Selection::Watch:
            if (shown(sample->adsButton)) {
                click(*sample->adsButton, input);
                selection_ = Selection::Select;
            } else if (steps_ < deck->Size()) {
                step(KeyCode::RightArrow);
            } else {
                selection_ = Selection::Select; // everyone is unlocked already
            }
            stepSince_ = now;
            return true;
        case Selection::Select:
            if (shown(sample->selectButton)) {
                click(*sample->selectButton, input);
            } else if (!shown(sample->selectedBtn) && deck->GetCurrentIndex() > 0) {
                step(KeyCode::LeftArrow); // towards the first character, free from the start
                stepSince_ = now;
                return true;
            }
            selection_ = Selection::Leave;
            stepSince_ = now;
            return true;
        case Selection::Leave:
            if (Button* out = selectionToggle(false); out && click(out->gameObject(), input))
                selection_ = Selection::Done;
            return true;
        default:
            return false;
        }
    }

    enum class Selection { Closed, Watch, Select, Leave, Done };
    Selection selection_ = Selection::Closed;
    std::optional<KeyCode> keyUp_;
    int steps_ = 0;
    double stepSince_ = 0;

    // In the tutorial, runs into the runner (steerTutorial); in the run, follows the course
    // (steerRun). In the match, flees the nearest bomb holder; holding a bomb, chases the
    // nearest free character.
    void steer() {
        if (steerTutorial())
            return;
        if (steerRun())
            return;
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
        Input::simulateStick(stickToward(dir));
    }

    // In the obstacle run: follows the shortest way over the course to the finish line,
    // walking through what stands in it as a person pushing ahead would. Returns false
    // outside the run.
    bool steerRun() {
        auto* manager = game::run::RunManager::instance.get();
        if (!manager)
            return false;
        engine::GameObject* me = manager->player.get();
        if (!me || !manager->startGame || manager->finish) {
            route_.clear();
            Input::simulateStick({0, 0});
            return true;
        }
        const glm::vec3 pos = me->transform().position();
        // The way is asked again now and then: bumps and falls move the character off it.
        const double now = Time::time();
        if (route_.empty() || now >= routeUntil_) {
            route_.clear();
            routeUntil_ = now + 0.5;
            const NavigationSystem* nav = NavigationSystem::current();
            const NavMesh* mesh = nav ? nav->navMesh() : nullptr;
            auto* finish = findObjectOfType<game::run::FinishLine>();
            if (mesh && finish) {
                NavPath path = mesh->findPath(pos, finish->transform().position());
                route_.assign(path.corners.begin(), path.corners.end());
            }
        }
        // The first corner ahead that is not underfoot; the path's first is where the
        // way was asked from, which is behind once the character moves on.
        glm::vec3 dir(0);
        for (std::size_t i = 1; i < route_.size(); ++i) {
            glm::vec3 d = route_[i] - pos;
            d.y = 0;
            if (glm::length(d) > 0.8f) {
                dir = d;
                break;
            }
        }
        Input::simulateStick(stickToward(dir));
        return true;
    }

    std::vector<glm::vec3> route_;
    double routeUntil_ = 0;

    std::uint64_t candidate_ = 0;
    double candidateSince_ = 0;
    std::optional<glm::vec2> release_;
    std::optional<double> quitAt_;
    bool freeCashTaken_ = false;
    double cooldownUntil_ = 0;
    std::string scene_;
    double sceneSince_ = 0;
};

} // namespace

std::unique_ptr<Subsystem> makeAutoplay() {
    return std::make_unique<Autoplay>();
}

} // namespace app
