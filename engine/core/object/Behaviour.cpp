/*
 * Passes a behaviour's scheduling requests on to the running World, which keeps the pending
 * operations and routines. Operations asked for by name are first looked up in the registered
 * type, so a wrong name is logged here and schedules nothing. Starting a routine by name ends in
 * the overload that takes a Coroutine.
 */
#include "engine/core/object/Behaviour.hpp"

#include "engine/core/base/Log.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/TypeInfo.hpp"
#include "engine/core/object/World.hpp"

namespace engine {

// Returns null after logging, so callers only test the result. An unregistered type has a null
// typeInfo and fails the same way.
static const OperationInfo* schedulable(const Behaviour& b, std::string_view name) {
    const TypeInfo* type = b.typeInfo();
    const OperationInfo* op = type ? type->findOperation(name, ArgKind::None) : nullptr;
    if (!op)
        Log::error("Trying to invoke " + std::string(type ? type->name : "an unregistered type") +
                       "." + std::string(name) + ", which is not an operation without argument.",
                   &b);
    return op;
}

void Behaviour::invoke(std::string_view name, float delay) {
    if (const OperationInfo* op = schedulable(*this, name)) {
        World::running().scheduleInvoke(*this, *op, delay, 0, false);
    }
}

void Behaviour::invokeRepeating(std::string_view name, float first, float rate) {
    if (const OperationInfo* op = schedulable(*this, name)) {
        // A rate of zero or less turns repeating off: a first of 2 with a rate of 0 makes the same
        // request as invoke with a delay of 2.
        World::running().scheduleInvoke(*this, *op, first, rate, rate > 0);
    }
}

void Behaviour::cancelInvoke() {
    World::running().cancelInvokes(*this);
}

void Behaviour::cancelInvoke(std::string_view name) {
    if (!name.empty())
        World::running().cancelInvokes(*this, name);
}

bool Behaviour::isInvoking(std::string_view name) const {
    return !name.empty() && World::running().hasInvoke(*this, name);
}

bool Behaviour::isInvoking() const {
    return World::running().hasInvoke(*this);
}

CoroutineId Behaviour::startCoroutine(Coroutine routine) {
    return World::running().addCoroutine(*this, std::move(routine));
}

CoroutineId Behaviour::startCoroutine(std::string_view name) {
    const TypeInfo* type = typeInfo();
    const OperationInfo* op = type ? type->findOperation(name) : nullptr;
    if (!op || !op->isCoroutine) {
        Log::error("Coroutine '" + std::string(name) + "' couldn't be started: " +
                       std::string(type ? type->name : "an unregistered type") +
                       " has no such routine.",
                   this);
        return 0;
    }
    // This test comes before the routine is created because a Coroutine runs at once up to its
    // first wait.
    if (!gameObject().activeInHierarchy()) {
        Log::warning("Coroutine '" + std::string(name) + "' couldn't be started because '" +
                         gameObject().path() + "' is inactive.",
                     this);
        return 0;
    }
    return startCoroutine(op->routine(*this));
}

void Behaviour::stopCoroutine(CoroutineId id) {
    // Id 0 is what a failed start returns, so callers can pass that result here unchecked.
    if (id)
        World::running().stopCoroutine(*this, id);
}

void Behaviour::stopAllCoroutines() {
    World::running().stopCoroutines(*this);
}

} // namespace engine
