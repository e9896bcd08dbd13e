// --set PATH:TYPE.FIELD=JSON: play-testing overrides applied to every scene that has the
// object, before it wakes.
#pragma once

#include "engine/core/Subsystem.hpp"

#include <memory>
#include <string>
#include <vector>

namespace app {

struct FieldOverride {
    std::string path, type, field, json;
};

// Parses "PATH:TYPE.FIELD=JSON"; an empty string or the error.
std::string parseOverride(const std::string& text, FieldOverride& out);

std::unique_ptr<engine::Subsystem> makeOverrides(std::vector<FieldOverride> overrides);

} // namespace app
