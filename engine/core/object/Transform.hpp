// Transform: position, rotation and scale of an object, relative to its parent.
#pragma once

#include "engine/core/object/Component.hpp"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <string_view>
#include <vector>

namespace engine {

enum class Space { Self, World };

class Transform final : public Component {
public:
    // Local values, relative to the parent (world units, unit quaternion, factors).
    [[nodiscard]] glm::vec3 localPosition() const { return localPosition_; }
    void setLocalPosition(glm::vec3 p);
    [[nodiscard]] glm::quat localRotation() const { return localRotation_; }
    void setLocalRotation(glm::quat q);
    [[nodiscard]] glm::vec3 localScale() const { return localScale_; }
    void setLocalScale(glm::vec3 s);
    // Euler angles in degrees (applied Z, then X, then Y, as the scene files give them).
    [[nodiscard]] glm::vec3 localEulerAngles() const;
    void setLocalEulerAngles(glm::vec3 degrees);

    // World values.
    [[nodiscard]] glm::vec3 position() const;
    void setPosition(glm::vec3 p);
    [[nodiscard]] glm::quat rotation() const;
    void setRotation(glm::quat q);
    [[nodiscard]] glm::vec3 eulerAngles() const;
    void setEulerAngles(glm::vec3 degrees);
    // World scale, ignoring shear.
    [[nodiscard]] glm::vec3 lossyScale() const;
    [[nodiscard]] glm::mat4 localToWorldMatrix() const;
    [[nodiscard]] glm::mat4 worldToLocalMatrix() const;

    [[nodiscard]] glm::vec3 forward() const; // +Z
    [[nodiscard]] glm::vec3 right() const;   // +X
    [[nodiscard]] glm::vec3 up() const;      // +Y

    [[nodiscard]] glm::vec3 transformPoint(glm::vec3 local) const;
    [[nodiscard]] glm::vec3 inverseTransformPoint(glm::vec3 world) const;
    [[nodiscard]] glm::vec3 transformDirection(glm::vec3 local) const;
    [[nodiscard]] glm::vec3 inverseTransformDirection(glm::vec3 world) const;

    void translate(glm::vec3 delta, Space space = Space::Self);
    // Turns by `degrees` about `axis`; a zero axis does nothing.
    void rotate(glm::vec3 axis, float degrees, Space space = Space::Self);
    // Turns by Euler angles in degrees.
    void rotate(glm::vec3 eulerDegrees, Space space = Space::Self);
    // Turns about `axis` through the world point `point`; a zero axis does nothing.
    void rotateAround(glm::vec3 point, glm::vec3 axis, float degrees);
    // Points +Z at `target`, keeping `worldUp` as up as far as possible.
    void lookAt(glm::vec3 target, glm::vec3 worldUp = {0, 1, 0});

    [[nodiscard]] Transform* parent() const { return parent_; }
    // Moves under `parent` (nullptr: the scene root). With worldPositionStays the world
    // pose is kept; otherwise the local values are.
    void setParent(Transform* parent, bool worldPositionStays = true);
    [[nodiscard]] Transform& root();
    [[nodiscard]] std::size_t childCount() const { return children_.size(); }
    [[nodiscard]] Transform& child(std::size_t i) const { return *children_[i]; }
    [[nodiscard]] const std::vector<Transform*>& children() const { return children_; }
    // The descendant at the relative path "A/B", or nullptr.
    [[nodiscard]] Transform* find(std::string_view path) const;
    [[nodiscard]] std::size_t siblingIndex() const;
    [[nodiscard]] bool isChildOf(const Transform& other) const;

    // Shows or hides the object; wired buttons reach it as Transform.SetActive.
    void setObjectActive(bool on);

    // Grows whenever this transform or one of its parents changes. Inline: every world
    // value kept and every system that follows a Transform asks it, many times a frame.
    [[nodiscard]] std::uint64_t version() const {
        std::uint64_t v = version_;
        for (const Transform* p = parent_; p; p = p->parent_)
            v = p->version_ > v ? p->version_ : v;
        return v;
    }

private:
    friend class EngineInternal;
    friend class SceneBuilder;
    void touched();
    void detachFromParent();

    glm::vec3 localPosition_{0};
    glm::quat localRotation_{1, 0, 0, 0};
    glm::vec3 localScale_{1};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    std::uint64_t version_ = 1;
    // World values as last worked out, each valid while version() equals its stamp: the
    // same sums as walking up the parents, done once per change instead of per query.
    mutable glm::mat4 worldMatrix_{1};
    mutable glm::quat worldRotation_{1, 0, 0, 0};
    mutable glm::vec3 worldScale_{1};
    mutable std::uint64_t matrixStamp_ = 0;
    mutable std::uint64_t rotationStamp_ = 0;
    mutable std::uint64_t scaleStamp_ = 0;
};

} // namespace engine
