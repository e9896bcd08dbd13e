/*
 * Answers pointer questions by asking the running UiSystem, and registers the component there
 * while it is enabled. Without a UiSystem the answers are nullptr and false, and registering does
 * nothing.
 */
#include "engine/ui/EventSystem.hpp"

#include "engine/ui/UiSystem.hpp"

namespace engine {

EventSystem* EventSystem::current() {
    UiSystem* ui = UiSystem::current();
    return ui ? ui->eventSystem() : nullptr;
}

bool EventSystem::isPointerOverGameObject(int pointerId) const {
    UiSystem* ui = UiSystem::current();
    return ui && ui->pointerOver(pointerId);
}

void EventSystem::onEnable() {
    if (UiSystem* ui = UiSystem::current())
        ui->add(*this);
}
void EventSystem::onDisable() {
    if (UiSystem* ui = UiSystem::current())
        ui->remove(*this);
}
EventSystem::~EventSystem() {
    // A subclass's onDisable may not have reached ours.
    if (UiSystem* ui = UiSystem::current())
        ui->remove(*this);
}

} // namespace engine
