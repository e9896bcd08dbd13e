#include "engine/kit/CharacterInput.hpp"

#include "engine/core/base/Log.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/input/Input.hpp"
#include "engine/kit/MovementController.hpp"
#include "engine/kit/TouchControlsRig.hpp"
#include "engine/services/Time.hpp"

namespace engine {

namespace {
constexpr std::uint64_t searchEveryFrames = 30; // while no rig is found
}

TouchControlsRig* CharacterInput::findRig() {
    if (TouchControlsRig* r = rig.get())
        return r;
    if (TouchControlsRig* r = found_.get())
        return r;
    // The character is usually made from a template, so it cannot name the scene's rig;
    // look for one, now and then while there is none.
    const std::uint64_t frame = Time::frameCount();
    if (searchedAt_ != 0 && frame - searchedAt_ < searchEveryFrames)
        return nullptr;
    searchedAt_ = frame;
    found_ = TouchControlsRig::find();
    if (!found_ && !warnedNoRig_) {
        warnedNoRig_ = true;
        Log::warning(describe() + ": there is no touch-controls rig, so the character "
                                  "cannot be steered.",
                     this);
    }
    return found_.get();
}

void CharacterInput::update() {
    MovementController* controller = getComponent<MovementController>();
    if (!controller)
        return;
    TouchControlsRig* r = findRig();
    glm::vec2 move(0);
    bool run = false;
    if (r && r->isShown()) {
        const glm::vec2 stick = r->stick();
        const glm::vec2 axes(Input::getAxis("Horizontal"), Input::getAxis("Vertical"));
        // Whichever is pushed further: the on-screen stick or the keys and game pad.
        move = glm::length(stick) >= glm::length(axes) ? stick : axes;
        run = r->runHeld() || Input::getButton("Run");
    }
    controller->setMoveInput(move);
    controller->setRun(run);
}

void CharacterInput::onDisable() {
    if (MovementController* controller = getComponent<MovementController>()) {
        controller->setMoveInput(glm::vec2(0));
        controller->setRun(false);
    }
}

} // namespace engine
