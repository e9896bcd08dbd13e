#include "engine/ui/EventSystem.hpp"

#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/ui/UiSystem.hpp"

#include <algorithm>

namespace engine {

namespace {
std::vector<EventSystem*>& registry() {
    static std::vector<EventSystem*> r;
    return r;
}
void forget(EventSystem* e) {
    auto& r = registry();
    r.erase(std::remove(r.begin(), r.end(), e), r.end());
}
} // namespace

EventSystem* EventSystem::current() {
    EventSystem* best = nullptr;
    Engine* e = Engine::tryCurrent();
    for (EventSystem* s : registry()) {
        if (!s->isActiveAndEnabled())
            continue;
        bool kept = e && &s->gameObject().scene() == &e->keptScene();
        if (kept)
            return s;
        if (!best)
            best = s;
    }
    return best;
}

bool EventSystem::isPointerOverGameObject(int pointerId) const {
    UiSystem* ui = UiSystem::current();
    return ui && ui->pointerOver(pointerId);
}

void EventSystem::onEnable() {
    forget(this);
    registry().push_back(this);
}
void EventSystem::onDisable() {
    forget(this);
}
EventSystem::~EventSystem() {
    forget(this);
}

} // namespace engine
