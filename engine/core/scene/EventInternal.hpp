// How a wired call is resolved when its wiring is read, shared by the call (Event.cpp)
// and the reader of the wiring (EventFields.cpp).
#pragma once

#include "engine/core/object/Reflection.hpp"

#include <cstddef>
#include <memory>
#include <string>

namespace engine {

struct PersistentCall;

namespace detail {

// A wired call's type and operation as found when the wiring was read. The operation is
// kept as its place in the type that declares it (the list may grow, moving its items),
// and checked at each call against what it was, so a type registered afresh since then
// sends the call back to the search by name.
struct ResolvedCall {
    const TypeInfo* type = nullptr;   // the named component type
    ArgKind argKind = ArgKind::None;  // the argument the call runs with (its own or the event's)
    const TypeInfo* holder = nullptr; // the type in `type`'s chain declaring the operation
    std::size_t index = 0;            // the operation's place in holder->operations
    ArgKind opArg = ArgKind::None;    // the argument the operation takes
    std::string callback;             // "wired call 'name'", for the callback guard

    // The named type and the operation, or nullptr when the call names others now.
    [[nodiscard]] const TypeInfo* typeFor(const PersistentCall& call) const;
    [[nodiscard]] const OperationInfo* operationFor(const PersistentCall& call) const;
};

// The call of `operation` on `type` with an argument of `kind`, resolved; nullptr when the
// type has no such operation.
std::shared_ptr<const ResolvedCall> resolveCall(const TypeInfo& type, const std::string& operation,
                                                ArgKind kind);

} // namespace detail

} // namespace engine
