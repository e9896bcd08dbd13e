// Behaviour: a component with scheduling — named operations and coroutines.
#pragma once

#include "engine/core/object/Component.hpp"
#include "engine/core/object/Coroutine.hpp"

#include <string_view>

namespace engine {

class Behaviour : public Component {
public:
    // Runs the registered operation `name` after `delay` seconds of scaled time (at the
    // earliest on the next frame). Runs whether or not the behaviour is enabled.
    void invoke(std::string_view name, float delay);
    // Runs `name` after `first` seconds, then every `rate` seconds; the k-th call is due
    // at now + first + k * rate.
    void invokeRepeating(std::string_view name, float first, float rate);
    // Cancels every pending named operation of this behaviour.
    void cancelInvoke();
    // Cancels the pending operations called `name`.
    void cancelInvoke(std::string_view name);
    [[nodiscard]] bool isInvoking(std::string_view name) const;
    [[nodiscard]] bool isInvoking() const;

    // Takes ownership of a started routine; it has already run to its first wait.
    CoroutineId startCoroutine(Coroutine routine);
    // Starts the registered coroutine operation `name`.
    CoroutineId startCoroutine(std::string_view name);
    void stopCoroutine(CoroutineId id);
    void stopAllCoroutines();
};

} // namespace engine
