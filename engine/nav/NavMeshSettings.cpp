/*
 * Overlays the scene's navigation settings on the values already in the struct. Each key is
 * checked on its own: a bad one is reported and skipped, leaving its field unchanged, while the
 * good ones still apply. The result is empty when nothing was wrong.
 */
#include "engine/nav/detail/NavMeshSettingsJson.hpp"

#include <utility>

namespace engine {

std::string readNavMeshSettings(NavMeshSettings& s, const nlohmann::json& j) {
    if (j.is_null())
        return {};
    if (!j.is_object())
        return "settings.navigation must be an object";
    // The field pointers also identify the setting in the range checks below, so a new key is
    // added here and, if it may be zero, to the exceptions there.
    std::pair<const char*, float*> keys[] = {
        {"agentRadius", &s.agentRadius},
        {"agentHeight", &s.agentHeight},
        {"agentMaxClimb", &s.agentMaxClimb},
        {"agentMaxSlope", &s.agentMaxSlope},
        {"cellSize", &s.cellSize},
        {"cellHeight", &s.cellHeight},
        {"minRegionArea", &s.minRegionArea},
        {"mergeRegionArea", &s.mergeRegionArea},
        {"maxEdgeLength", &s.maxEdgeLength},
        {"maxEdgeError", &s.maxEdgeError},
        {"detailSampleDistance", &s.detailSampleDistance},
        {"detailMaxError", &s.detailMaxError},
    };
    std::string problems;
    auto note = [&](const std::string& p) { problems += (problems.empty() ? "" : "; ") + p; };
    for (const auto& [key, value] : j.items()) {
        float* target = nullptr;
        for (auto& [name, field] : keys)
            if (key == name)
                target = field;
        if (!target) {
            note("unknown key \"" + key + "\"");
            continue;
        }
        if (!value.is_number()) {
            note("\"" + key + "\" must be a number");
            continue;
        }
        float v = value.get<float>();
        bool positive = target != &s.agentMaxClimb && target != &s.minRegionArea &&
                        target != &s.mergeRegionArea && target != &s.detailMaxError &&
                        target != &s.detailSampleDistance;
        // Written as negated comparisons so that NaN, which fails every comparison, is refused
        // too. A cellSize of 0 is refused, an agentMaxClimb of 0 is kept.
        if (positive ? !(v > 0) : !(v >= 0)) {
            note("\"" + key + "\" must be " + (positive ? "above 0" : "0 or more"));
            continue;
        }
        // An upper bound on top of the one above: 89.5 is stored, 90 is reported.
        if (target == &s.agentMaxSlope && v >= 90) {
            note("\"agentMaxSlope\" must be below 90 degrees");
            continue;
        }
        *target = v;
    }
    return problems;
}

} // namespace engine
