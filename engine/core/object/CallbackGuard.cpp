/*
 * Logs what a component callback threw as an error naming the component, the callback and the
 * message.
 */
#include "engine/core/object/CallbackGuard.hpp"

#include "engine/core/base/Log.hpp"
#include "engine/core/object/Component.hpp"

namespace engine {

void CallbackGuard::reportThrow(Component& component, const char* callback, const char* what) {
    Log::error(component.describe() + " threw in " + callback + ": " + what, &component);
}

} // namespace engine
