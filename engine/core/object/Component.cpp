#include "engine/core/object/Component.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Reflection.hpp"
#include "engine/core/object/World.hpp"

#include <typeinfo>

namespace engine {

static_assert(sizeof(Component) <= 40, "keep Component small: see the field comment");

Component::~Component() = default;

Transform& Component::transform() const {
    return owner_->transform();
}

const std::string& Component::name() const {
    return owner_->name();
}

void Component::refreshRunnable() {
    bool now = started_ && enabled_ && !destroyed_ && owner_ && owner_->activeInHierarchy() &&
               !owner_->isDestroyed();
    if (now == runnable_)
        return;
    runnable_ = now;
    if (World* e = World::current())
        e->runnableChanged(*this);
}

void Component::setEnabled(bool on) {
    if (enabled_ == on)
        return;
    enabled_ = on;
    refreshRunnable();
    if (World* e = World::current()) {
        e->startsMayChange();
        e->enabledChanged(*this, on);
    }
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && !destroyed_ && owner_ && owner_->activeInHierarchy() &&
           !owner_->isDestroyed();
}

std::string Component::describe() const {
    std::string type = type_ ? type_->name : readableTypeName(typeid(*this));
    return type + " on '" + (owner_ ? owner_->path() : std::string("?")) + "'";
}

namespace detail {
void throwMissing(const std::type_info& type, Handle handle) {
    throw MissingObject("the " + readableTypeName(type) + " this reference points at " +
                        (handle.isNull() ? "was never set" : "has been destroyed"));
}
} // namespace detail

} // namespace engine
