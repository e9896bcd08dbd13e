/*
 * Makes agents available by name through the Registry and gives the engine the system that moves
 * them.
 */
#include "engine/nav/NavModule.hpp"

#include "engine/core/frame/Engine.hpp"
#include "engine/core/object/Reflection.hpp"
#include "engine/nav/NavMeshAgent.hpp"
#include "engine/nav/NavigationSystem.hpp"

namespace engine {

void installNavModule(Engine& engine) {
    // The system re-reads plain fields as it advances, but isStopped is a property so that writes
    // pass through setIsStopped, which also zeroes the crowd velocities on a stop.
    Registry::instance()
        .add<NavMeshAgent>("NavMeshAgent")
        .field("speed", &NavMeshAgent::speed)
        .field("acceleration", &NavMeshAgent::acceleration)
        .field("angularSpeed", &NavMeshAgent::angularSpeed)
        .field("stoppingDistance", &NavMeshAgent::stoppingDistance)
        .field("radius", &NavMeshAgent::radius)
        .field("height", &NavMeshAgent::height)
        .field("baseOffset", &NavMeshAgent::baseOffset)
        .field("updateRotation", &NavMeshAgent::updateRotation)
        .property("isStopped", &NavMeshAgent::isStopped, &NavMeshAgent::setIsStopped)
        .op("stop", &NavMeshAgent::stop)
        .op("resume", &NavMeshAgent::resume);
    // A repeated install keeps the existing system and its agents.
    if (!engine.subsystem<NavigationSystem>())
        engine.addSubsystem(std::make_unique<NavigationSystem>());
}

} // namespace engine
