// SharedLibrary: a system library opened at run time instead of linked, for libraries that
// bring many others of their own and are needed only by some runs (the mixer, libcurl).
// Failures come back as values: this layer has no log.
#pragma once

#include <string>

namespace engine {

class SharedLibrary {
public:
    // Opens the library `name` (a file name the dynamic loader searches for). It stays
    // loaded for the rest of the process: what was made through it may outlive any user.
    explicit SharedLibrary(const char* name);

    // Points `fn` at the library's function `symbol`; on failure leaves it null and
    // records the first failure in error().
    template <class Function> void bind(Function*& fn, const char* symbol) {
        fn = reinterpret_cast<Function*>(find(symbol));
    }

    // Empty while every step succeeded, else why the first one failed.
    [[nodiscard]] const std::string& error() const { return error_; }

private:
    void* find(const char* symbol);

    std::string name_;
    void* handle_ = nullptr;
    std::string error_;
};

} // namespace engine
