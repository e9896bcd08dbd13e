/*
 * Keeps reset callbacks in registration order and runs the whole list on request; none is ever
 * removed.
 */
#include "engine/core/base/ClassState.hpp"

#include <vector>

namespace engine::testing {

namespace {
std::vector<std::function<void()>>& resets() {
    // Built on first use, so static initializers in other files can already register.
    static std::vector<std::function<void()>> r;
    return r;
}
} // namespace

void registerReset(std::function<void()> reset) {
    resets().push_back(std::move(reset));
}

void runResets() {
    for (auto& r : resets())
        r();
}

} // namespace engine::testing
