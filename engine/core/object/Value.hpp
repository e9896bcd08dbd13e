// Value: one argument of a wired call or named operation (text, integer, float,
// boolean or an object).
#pragma once

#include "engine/core/base/Ref.hpp"

#include <string>
#include <variant>

namespace engine {

class GameObject;

enum class ArgKind { None, Text, Int, Float, Bool, Object };

using Value = std::variant<std::monostate, std::string, int, float, bool, Ref<GameObject>>;

[[nodiscard]] inline ArgKind kindOf(const Value& v) {
    return ArgKind(v.index());
}
[[nodiscard]] const char* kindName(ArgKind kind);

} // namespace engine
