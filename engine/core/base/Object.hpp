// Base of everything a Ref can point at, and the table that turns handles into objects.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {

// A weak handle: a slot in the object table and the generation that slot had when the
// object was made. A handle whose generation no longer matches refers to nothing.
struct Handle {
    std::uint32_t index = 0;
    std::uint32_t generation = 0; // 0 never names a live object

    [[nodiscard]] bool isNull() const { return generation == 0; }
    [[nodiscard]] std::uint64_t id() const { return (std::uint64_t(generation) << 32) | index; }
    bool operator==(const Handle&) const = default;
};

// Thrown when code calls through a Ref whose object is gone (or never was).
class MissingObject : public std::runtime_error {
public:
    explicit MissingObject(const std::string& what) : std::runtime_error(what) {}
};

// Anything addressable by handle: game objects and components.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    [[nodiscard]] Handle handle() const { return handle_; }
    // Unique within the process: never given to another object.
    [[nodiscard]] std::uint64_t instanceId() const { return handle_.id(); }
    // How a log line names this object (its context); empty when it has no name.
    [[nodiscard]] virtual std::string logName() const { return {}; }

private:
    Handle handle_;
};

// Process-wide table of live objects. Slots are reused with a new generation, so a
// stale handle never reaches a new object.
class ObjectTable {
public:
    static Handle add(Object* object);
    static void remove(Handle handle);
    [[nodiscard]] static Object* find(Handle handle) {
        auto& slots = table().slots_;
        if (handle.index >= slots.size())
            return nullptr;
        const Slot& s = slots[handle.index];
        return s.generation == handle.generation ? s.object : nullptr;
    }
    [[nodiscard]] static std::size_t liveCount();

private:
    struct Slot {
        Object* object = nullptr;
        std::uint32_t generation = 0;
    };
    // Inline: every Ref resolves through it, many times a frame.
    static ObjectTable& table() {
        static ObjectTable instance;
        return instance;
    }
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_;
    std::size_t live_ = 0;
};

} // namespace engine
