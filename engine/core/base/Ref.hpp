// Ref<T>: the weak handle every long-lived reference to an object or component goes through.
#pragma once

#include "engine/core/base/Object.hpp"

#include <concepts>
#include <string>
#include <typeinfo>

namespace engine {

namespace detail {
[[noreturn]] void throwMissing(const std::type_info& type, Handle handle);
}

// Tests false once its target is destroyed (from the end of the frame destroy was called
// in). Calling through an empty or dead Ref throws MissingObject.
template <class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) : handle_(object ? static_cast<const Object*>(object)->handle() : Handle{}) {}
    Ref(T& object) : handle_(static_cast<const Object&>(object).handle()) {}
    template <class U>
    requires std::derived_from<U, T> Ref(const Ref<U>& other) : handle_(other.handle()) {}

    // The target, or nullptr when it is gone. Never throws.
    [[nodiscard]] T* get() const { return static_cast<T*>(ObjectTable::find(handle_)); }
    [[nodiscard]] explicit operator bool() const { return get() != nullptr; }
    // The target; throws MissingObject when it is gone.
    [[nodiscard]] T& operator*() const { return checked(); }
    T* operator->() const { return &checked(); }

    [[nodiscard]] Handle handle() const { return handle_; }
    void reset() { handle_ = {}; }

    // Same target (dead targets compare by handle).
    template <class U> bool operator==(const Ref<U>& other) const {
        return handle_ == other.handle();
    }
    bool operator==(std::nullptr_t) const { return !get(); }

    // Narrows to a derived type; empty when the target is not one.
    template <class U> [[nodiscard]] Ref<U> as() const { return Ref<U>(dynamic_cast<U*>(get())); }

private:
    T& checked() const {
        T* p = get();
        if (!p)
            detail::throwMissing(typeid(T), handle_);
        return *p;
    }
    Handle handle_;
};

} // namespace engine
