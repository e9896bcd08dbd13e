/*
 * Answers which look settings apply at the moment and fills them from a scene's JSON. Reading
 * starts by resetting the target, then takes the keys one at a time and writes the values straight
 * into it, keeping only the first problem as the returned text. The RenderSystem stores the
 * result, and current() refers to that stored copy.
 */
#include "engine/render/RenderSettingsInternal.hpp"

#include "engine/render/RenderSystem.hpp"

namespace engine {

const RenderSettingsData& RenderSettings::current() {
    // Static because the caller gets a reference, which must outlive this call.
    static const RenderSettingsData defaults;
    const RenderSystem* r = RenderSystem::current();
    return r ? r->settings() : defaults;
}

namespace {
bool readColor(const nlohmann::json& j, glm::vec3& out) {
    // A fourth entry is accepted but not read.
    if (!j.is_array() || (j.size() != 3 && j.size() != 4))
        return false;
    for (std::size_t i = 0; i < 3; ++i) {
        if (!j[i].is_number())
            return false;
        out[int(i)] = j[i].get<float>();
    }
    return true;
}
} // namespace

std::string readRenderSettings(const nlohmann::json& render, RenderSettingsData& d) {
    d = RenderSettingsData();
    if (!render.is_object())
        return render.is_null() ? "" : "\"render\" settings must be an object";
    std::string error;
    auto fail = [&error](const std::string& key, const char* want) {
        // Later problems are dropped, so the text names the first one met.
        if (error.empty())
            error = "\"" + key + "\" must be " + want;
    };
    for (auto it = render.begin(); it != render.end(); ++it) {
        const std::string& k = it.key();
        const auto& v = it.value();
        // Null means the key is not a colour, which sends it on to the branches below.
        glm::vec3* color = k == "ambientLight"   ? &d.ambientLight
                           : k == "skyColor"     ? &d.skyColor
                           : k == "horizonColor" ? &d.horizonColor
                           : k == "groundColor"  ? &d.groundColor
                           : k == "fogColor"     ? &d.fogColor
                                                 : nullptr;
        if (color) {
            if (!readColor(v, *color))
                fail(k, "a colour [r, g, b]");
        } else if (k == "shadowDistance" || k == "fogDensity") {
            if (!v.is_number())
                fail(k, "a number");
            else
                (k == "shadowDistance" ? d.shadowDistance : d.fogDensity) = v.get<float>();
        } else if (k == "fog") {
            if (!v.is_boolean())
                fail(k, "true or false");
            else
                d.fog = v.get<bool>();
        } else if (error.empty()) {
            error = "unknown key \"" + k + "\"";
        }
    }
    return error;
}

} // namespace engine
