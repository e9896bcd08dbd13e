// GameObject: a named, tagged node of a scene that owns its Transform and components.
#pragma once

#include "engine/core/base/Ref.hpp"
#include "engine/core/object/Component.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Scene;
class Transform;

class GameObject final : public Object {
public:
    ~GameObject() override;

    [[nodiscard]] const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    [[nodiscard]] const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    [[nodiscard]] bool compareTag(std::string_view tag) const { return tag_ == tag; }
    // Walkable level geometry (baked into the navigation mesh).
    [[nodiscard]] bool isStatic() const { return static_; }
    void setStatic(bool on) { static_ = on; }

    // The object's own flag; it is active in the hierarchy when every parent is too.
    [[nodiscard]] bool activeSelf() const { return activeSelf_; }
    [[nodiscard]] bool activeInHierarchy() const { return activeInHierarchy_; }
    // Shows or hides the object: onEnable/onDisable for what that changes, traced.
    void setActive(bool on);

    [[nodiscard]] Transform& transform() const { return *transform_; }
    [[nodiscard]] Scene& scene() const { return *scene_; }
    // Marked by destroy(); removed at the end of the frame.
    [[nodiscard]] bool isDestroyed() const { return destroyed_; }
    // "Root/Child/Name" from the scene root.
    [[nodiscard]] std::string path() const;
    [[nodiscard]] std::string logName() const override { return path(); }

    // Adds a component; awake and onEnable run at once when the object is active.
    template <class T> T& addComponent();
    Component* addComponent(const TypeInfo& type);

    // First component that is a T (derived types match), or nullptr.
    template <class T> [[nodiscard]] T* getComponent() const;
    template <class T> [[nodiscard]] std::vector<T*> getComponents() const;
    // This object, then its children depth first; inactive ones only when asked.
    template <class T> [[nodiscard]] T* getComponentInChildren(bool includeInactive = false) const;
    template <class T>
    [[nodiscard]] std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
    template <class T> [[nodiscard]] T* getComponentInParent() const;

    [[nodiscard]] std::span<const std::unique_ptr<Component>> components() const {
        return components_;
    }
    // Grows whenever any object's children or components change (added, removed, moved),
    // so a cache of what stands where can tell at once that nothing did.
    [[nodiscard]] static std::uint64_t structureVersion() { return structureVersion_; }

    // Active object at `path` ("Canvas/Panel/Button") in the loaded scenes, or nullptr.
    static GameObject* find(std::string_view path);
    // First active object with the tag, in scene order.
    static GameObject* findWithTag(std::string_view tag);
    static std::vector<GameObject*> findGameObjectsWithTag(std::string_view tag);

private:
    static void structureChanged() { ++structureVersion_; }
    static inline std::uint64_t structureVersion_ = 1;

    friend class Scene;
    friend class EngineInternal;
    friend class SceneLoader;
    friend class Transform;
    friend class SceneBuilder;
    GameObject(Scene& scene, std::string name);

    Component& attach(std::unique_ptr<Component> component, const TypeInfo* type, unsigned hooks);
    void refreshActive(bool notify);

    std::string name_;
    std::string tag_ = "Untagged";
    Scene* scene_;
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false; // set once the object joins the world
    bool static_ = false;
    bool destroyed_ = false;
    bool live_ = false; // callbacks are allowed (scene built and awake run)
};

// The first component of type T on a loaded object (kept objects first, then the active
// scene, in creation order); inactive objects only when asked.
template <class T> [[nodiscard]] T* findObjectOfType(bool includeInactive = false);
template <class T> [[nodiscard]] std::vector<T*> findObjectsOfType(bool includeInactive = false);

namespace detail {
// Visits every loaded object that is not being destroyed.
void forEachLoadedObject(const std::function<void(GameObject&)>& visit);
} // namespace detail

// Creates an empty active object at the root of the active scene. Past
// EngineSettings::maxObjects it creates nothing, logs that once per caller and throws
// ObjectLimitReached, which ends the calling callback quietly.
GameObject& createGameObject(std::string name);
// Marks an object (and its children) for removal at the end of the frame, or after
// `delay` seconds of scaled time.
void destroy(GameObject& object, float delay = 0);
void destroy(Component& component, float delay = 0);

} // namespace engine

#include "engine/core/object/GameObject.inl"
