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

template class Listed<EventSystem, UiSystem>;

EventSystem::~EventSystem() {
    // A subclass's onDisable may not have reached ours.
    leave();
}

} // namespace engine
