/*
 * Loads a library and looks up its symbols, keeping the text of the first failure.
 */
#include "engine/platform/SharedLibrary.hpp"

#include <dlfcn.h>

namespace engine {

SharedLibrary::SharedLibrary(const char* name) : name_(name) {
    handle_ = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = ::dlerror();
        error_ = why ? why : name_ + " did not load";
    }
}

void* SharedLibrary::find(const char* symbol) {
    // The constructor has already recorded why loading failed, and that text is kept.
    if (!handle_)
        return nullptr;
    void* fn = ::dlsym(handle_, symbol);
    if (!fn && error_.empty())
        error_ = name_ + " lacks " + symbol;
    return fn;
}

} // namespace engine
