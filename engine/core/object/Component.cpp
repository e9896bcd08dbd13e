#include "engine/core/object/Component.hpp"

#include "engine/core/object/TypeInfo.hpp"
#include "engine/core/object/World.hpp"

#include <string>
#include <typeinfo>

namespace engine {

// What a component asks of its owning object is defined in GameObject.cpp, so this file
// stands below the object.

static_assert(sizeof(Component) <= 40, "keep Component small: see the field comment");

Component::~Component() = default;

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

namespace detail {
void throwMissing(const std::type_info& type, Handle handle) {
    throw MissingObject("the " + readableTypeName(type) + " this reference points at " +
                        (handle.isNull() ? "was never set" : "has been destroyed"));
}
} // namespace detail

} // namespace engine
