// --set PATH:TYPE.FIELD=JSON: play-testing overrides applied to every scene that has the
// object, before it wakes.
#pragma once

#include "engine/core/frame/Subsystem.hpp"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace engine {
class Engine;
}

namespace app {

struct FieldOverride {
    std::string path, type, field;
    nlohmann::json value;
};

// Parses "PATH:TYPE.FIELD=JSON"; an empty string or the error.
std::string parseOverride(const std::string& text, FieldOverride& out);

// Whether TYPE.FIELD names a registered component field; an empty string or the error.
std::string checkOverride(const FieldOverride& override);

// Applies the overrides to each scene as it is built. A value the field refuses is a
// mistake on the command line: it is logged and the game stops.
class FieldOverrides final : public engine::Subsystem {
public:
    FieldOverrides(engine::Engine& engine, std::vector<FieldOverride> overrides);
    void sceneBuilt(engine::Scene& scene) override;

    // Whether a value was refused.
    [[nodiscard]] bool failed() const { return failed_; }
    // The overrides whose object no scene built so far had.
    [[nodiscard]] std::vector<const FieldOverride*> notFound() const;

private:
    engine::Engine& engine_;
    std::vector<FieldOverride> overrides_;
    std::vector<bool> found_;
    bool failed_ = false;
};

} // namespace app
