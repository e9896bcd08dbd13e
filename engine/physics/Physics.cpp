/*
 * Forwards static queries to the current engine's PhysicsWorld, looked up anew on each call. With
 * no world, a ray cast returns false and leaves the hit as it was, gravity reads as the default,
 * and a gravity being set is dropped.
 */
#include "engine/physics/Physics.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/PhysicsWorld.hpp"

namespace engine {

// Null when gameObject refers to nothing.
Transform* RaycastHit::transform() const {
    GameObject* o = gameObject.get();
    return o ? &o->transform() : nullptr;
}

bool Physics::raycast(const Ray& ray, RaycastHit& hit, float maxDistance) {
    PhysicsWorld* w = PhysicsWorld::current();
    return w && w->raycast(ray, hit, maxDistance);
}

bool Physics::raycast(glm::vec3 origin, glm::vec3 direction, RaycastHit& hit, float maxDistance) {
    return raycast(Ray{origin, direction}, hit, maxDistance);
}

glm::vec3 Physics::gravity() {
    PhysicsWorld* w = PhysicsWorld::current();
    return w ? w->gravity() : glm::vec3(0, -9.81f, 0);
}

void Physics::setGravity(glm::vec3 g) {
    if (PhysicsWorld* w = PhysicsWorld::current())
        w->setGravity(g);
}

} // namespace engine
