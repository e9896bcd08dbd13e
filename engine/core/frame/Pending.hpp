// What the scheduler holds right now: the named operations waiting to run and the routines
// waiting to resume. A read-only view for the inspector; nothing here changes the schedule.
#pragma once

#include "engine/core/object/Coroutine.hpp"

#include <string>
#include <vector>

namespace engine {

class Component;
class Engine;

struct PendingOperation {
    const Component* owner = nullptr; // valid until the owner is destroyed
    std::string name;
    double due = 0;  // game seconds (Time::time) of its next call
    double rate = 0; // seconds between calls while repeating
    bool repeating = false;
};

struct PendingCoroutine {
    const Component* owner = nullptr; // valid until the owner is destroyed
    CoroutineId id = 0;
    WaitKind wait = WaitKind::None;
    double due = 0; // Seconds: game time; SecondsRealtime: real time; otherwise 0
};

// The pending named operations in the order they come due.
[[nodiscard]] std::vector<PendingOperation> pendingOperations(Engine& engine);
// The waiting routines in start order.
[[nodiscard]] std::vector<PendingCoroutine> pendingCoroutines(Engine& engine);

} // namespace engine
