/*
 * Converts between keys and names by scanning one shared table; names must match exactly, case
 * included, and the first matching entry wins.
 */
#include "engine/platform/KeyCode.hpp"

namespace engine {

std::optional<KeyCode> keyCodeFromName(std::string_view name) {
    for (const auto& [n, k] : EnumNames<KeyCode>::values)
        if (n == name)
            return k;
    return std::nullopt;
}

std::string_view keyCodeName(KeyCode key) {
    for (const auto& [n, k] : EnumNames<KeyCode>::values)
        if (k == key)
            return n;
    return "None";
}

} // namespace engine
