/*
 * Makes the physics components known to the Registry by name, with the fields that can be read and
 * written by name, then gives the engine a PhysicsWorld. The Registry is reached through
 * instance(), while the world belongs to the engine passed in.
 */
#include "engine/physics/PhysicsModule.hpp"

#include "engine/core/frame/Engine.hpp"
#include "engine/core/object/Reflection.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/CapsuleCollider.hpp"
#include "engine/physics/MeshCollider.hpp"
#include "engine/physics/PhysicsFields.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/physics/Rigidbody2D.hpp"
#include "engine/physics/SphereCollider.hpp"

namespace engine {

void installPhysicsModule(Engine& engine) {
    Registry& r = Registry::instance();
    // freezeRotation goes through a getter and setter, unlike its neighbours, which bind straight
    // to members.
    r.add<Rigidbody>("Rigidbody")
        .field("mass", &Rigidbody::mass)
        .field("drag", &Rigidbody::drag)
        .field("angularDrag", &Rigidbody::angularDrag)
        .field("useGravity", &Rigidbody::useGravity)
        .field("isKinematic", &Rigidbody::isKinematic)
        .field("constraints", &Rigidbody::constraints)
        .property("freezeRotation", &Rigidbody::freezeRotation, &Rigidbody::setFreezeRotation)
        .field("velocity", &Rigidbody::velocity)
        .field("angularVelocity", &Rigidbody::angularVelocity);
    // The fields shared by all colliders are registered once here; the concrete colliders below
    // refer to them through base<Collider>() and add only their own.
    r.add<Collider>("Collider")
        .field("isTrigger", &Collider::isTrigger)
        .field("center", &Collider::center)
        .field("friction", &Collider::friction)
        .field("bounciness", &Collider::bounciness)
        .field("layer", &Collider::layer);
    r.add<BoxCollider>("BoxCollider").base<Collider>().field("size", &BoxCollider::size);
    r.add<SphereCollider>("SphereCollider")
        .base<Collider>()
        .field("radius", &SphereCollider::radius);
    r.add<CapsuleCollider>("CapsuleCollider")
        .base<Collider>()
        .field("radius", &CapsuleCollider::radius)
        .field("height", &CapsuleCollider::height)
        .field("direction", &CapsuleCollider::direction);
    // The member is meshShape because shape() is already the method that builds the ColliderShape;
    // scene files still say "shape".
    r.add<MeshCollider>("MeshCollider")
        .base<Collider>()
        .field("shape", &MeshCollider::meshShape)
        .field("size", &MeshCollider::size);
    r.add<Rigidbody2D>("Rigidbody2D")
        .field("mass", &Rigidbody2D::mass)
        .field("gravityScale", &Rigidbody2D::gravityScale)
        .field("isKinematic", &Rigidbody2D::isKinematic)
        .field("velocity", &Rigidbody2D::velocity);
    // An engine that already has a world keeps it: registered colliders and bodies hold slot
    // numbers into that world's records, which would mean nothing in another one.
    if (!engine.subsystem<PhysicsWorld>())
        engine.addSubsystem(std::make_unique<PhysicsWorld>());
}

} // namespace engine
