/*
 * An Object claims a table slot when constructed and gives it up when destroyed; the last slot
 * freed is reused first, and the table grows only when none is free.
 */
#include "engine/core/base/Object.hpp"

#include <cassert>

namespace engine {

Object::Object() : handle_(ObjectTable::add(this)) {}

Object::~Object() {
    ObjectTable::remove(handle_);
}

Handle ObjectTable::add(Object* object) {
    ObjectTable& t = table();
    std::uint32_t index;
    if (!t.free_.empty()) {
        index = t.free_.back();
        t.free_.pop_back();
    } else {
        index = std::uint32_t(t.slots_.size());
        t.slots_.push_back({});
    }
    Slot& s = t.slots_[index];
    // Generation 0 is the null handle; skip it when the counter wraps.
    s.generation = s.generation + 1 == 0 ? 1 : s.generation + 1;
    s.object = object;
    ++t.live_;
    return {index, s.generation};
}

void ObjectTable::remove(Handle handle) {
    ObjectTable& t = table();
    assert(handle.index < t.slots_.size() && "removing a handle the table never gave out");
    Slot& s = t.slots_[handle.index];
    // Stops a stale or repeated removal, which would otherwise put the index in free_ twice and
    // hand one slot to two objects.
    if (s.generation != handle.generation || s.object == nullptr)
        return;
    s.object = nullptr;
    t.free_.push_back(handle.index);
    --t.live_;
}

std::size_t ObjectTable::liveCount() {
    return table().live_;
}

} // namespace engine
