#include "engine/nav/NavMeshSettings.hpp"

#include <utility>

namespace engine {

std::string NavMeshSettings::read(const nlohmann::json& j) {
    if (j.is_null())
        return {};
    if (!j.is_object())
        return "settings.navigation must be an object";
    std::pair<const char*, float*> keys[] = {
        {"agentRadius", &agentRadius},
        {"agentHeight", &agentHeight},
        {"agentMaxClimb", &agentMaxClimb},
        {"agentMaxSlope", &agentMaxSlope},
        {"cellSize", &cellSize},
        {"cellHeight", &cellHeight},
        {"minRegionArea", &minRegionArea},
        {"mergeRegionArea", &mergeRegionArea},
        {"maxEdgeLength", &maxEdgeLength},
        {"maxEdgeError", &maxEdgeError},
        {"detailSampleDistance", &detailSampleDistance},
        {"detailMaxError", &detailMaxError},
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
        bool positive = target != &agentMaxClimb && target != &minRegionArea &&
                        target != &mergeRegionArea && target != &detailMaxError &&
                        target != &detailSampleDistance;
        if (positive ? !(v > 0) : !(v >= 0)) {
            note("\"" + key + "\" must be " + (positive ? "above 0" : "0 or more"));
            continue;
        }
        if (target == &agentMaxSlope && v >= 90) {
            note("\"agentMaxSlope\" must be below 90 degrees");
            continue;
        }
        *target = v;
    }
    return problems;
}

} // namespace engine
