// Event: a button's onClick or a toggle's onValueChanged — calls wired in the scene file
// (target object, component type, operation, at most one argument) and listeners added
// by code at run time.
#pragma once

#include "engine/core/object/Value.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class GameObject;

namespace detail {
struct ResolvedCall;
} // namespace detail

// One call wired in a scene file.
struct PersistentCall {
    Ref<GameObject> target;
    std::string type;      // registered component type name
    std::string operation; // registered operation name
    Value arg;             // monostate: none given (a toggle then passes its value)
    // The type and operation the names stand for, found once when the wiring is read, so
    // a click does not search for them; empty for a call put together in code.
    std::shared_ptr<const detail::ResolvedCall> resolved;
};

namespace detail {
// Runs a wired call; logs a warning when its target or operation is gone.
void runPersistentCall(const PersistentCall& call, const Value& dynamicArg);
} // namespace detail

// Args is empty (a click) or one bool (a toggle's new value).
template <class... Args> class Event {
    static_assert(sizeof...(Args) <= 1);

public:
    using Listener = std::function<void(Args...)>;

    // Adds a run-time listener, called after the wired calls in the order added.
    void addListener(Listener listener) { listeners_.push_back(std::move(listener)); }
    // Removes every run-time listener; wired calls stay.
    void removeAllListeners() { listeners_.clear(); }
    [[nodiscard]] std::size_t listenerCount() const { return listeners_.size(); }

    void invoke(Args... args) const {
        Value dynamicArg;
        if constexpr (sizeof...(Args) == 1)
            dynamicArg = Value(args...);
        // Copies, since a call may rewire this event.
        auto calls = calls_;
        for (const auto& c : calls)
            detail::runPersistentCall(c, dynamicArg);
        auto listeners = listeners_;
        for (const auto& l : listeners)
            l(args...);
    }

    std::vector<PersistentCall>& persistentCalls() { return calls_; }
    [[nodiscard]] const std::vector<PersistentCall>& persistentCalls() const { return calls_; }

private:
    std::vector<PersistentCall> calls_;
    std::vector<Listener> listeners_;
};

} // namespace engine
