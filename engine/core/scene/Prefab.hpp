// Prefabs: object templates from assets/prefabs/, and instantiate() for prefabs and live
// objects.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class GameObject;
class Transform;

// A parsed, checked template (its document stays behind the engine's .cpp files).
struct PrefabAsset;

// A scene field that names a template ("prefab:chaser").
class Prefab {
public:
    Prefab() = default;
    explicit Prefab(std::shared_ptr<const PrefabAsset> asset) : asset_(std::move(asset)) {}
    [[nodiscard]] explicit operator bool() const { return bool(asset_); }
    [[nodiscard]] const std::string& name() const;
    [[nodiscard]] const PrefabAsset* asset() const { return asset_.get(); }

    [[nodiscard]] const std::shared_ptr<const PrefabAsset>& shared() const { return asset_; }

    // Loads and checks assets/prefabs/<name>.json once per engine. On failure: an empty
    // Prefab, with the reason in `error` when given, else in the log.
    static Prefab load(std::string_view name, std::string* error = nullptr);

private:
    std::shared_ptr<const PrefabAsset> asset_;
};

// Creates a copy of the template in the active scene, at `position`/`rotation` in world
// space (the template's own when not given), under `parent` when given. awake and
// onEnable run at once; start before its first update. Traced as "spawn". nullptr, with
// an error logged, when the template is empty or broken, or when its objects would take
// the live objects past EngineSettings::maxObjects (logged once per caller).
GameObject* instantiate(const Prefab& prefab, std::optional<glm::vec3> position = {},
                        std::optional<glm::quat> rotation = {}, Transform* parent = nullptr);
// Copies a live object with its children and current field values; references inside
// the copied tree point to the copy. nullptr past the object limit, as above.
GameObject* instantiate(const GameObject& original, std::optional<glm::vec3> position = {},
                        std::optional<glm::quat> rotation = {}, Transform* parent = nullptr);

} // namespace engine
