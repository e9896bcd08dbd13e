// Rigidbody2D: a flat body that moves its object in the X–Y plane, for the screen-plane
// characters of small demonstration scenes. It does not collide; movePosition and its
// velocity are applied at fixed steps.
#pragma once

#include "engine/core/object/Component.hpp"
#include "engine/core/object/Listed.hpp"

#include <glm/glm.hpp>

#include <optional>

namespace engine {

class PhysicsWorld;

// Listed with the engine's PhysicsWorld while enabled.
class Rigidbody2D final : public Listed<Rigidbody2D, PhysicsWorld> {
public:
    float mass = 1;           // kilograms
    float gravityScale = 0;   // multiple of gravity along −Y (0: the plane has no down)
    bool isKinematic = false; // only movePosition moves it
    glm::vec2 velocity{0};    // world units per second

    // The object's position in the plane.
    [[nodiscard]] glm::vec2 position() const;
    // Moves the object to `p` at the next fixed step (its Z is kept).
    void movePosition(glm::vec2 p);

private:
    friend class PhysicsWorld;
    std::optional<glm::vec2> target_;
    int slot_ = -1;
};

extern template class Listed<Rigidbody2D, PhysicsWorld>;

} // namespace engine
