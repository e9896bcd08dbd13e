/*
 * Forwards an agent's calls to the current NavigationSystem, which runs the crowd and writes this
 * agent's private state as a friend. A slot_ of -1 means the system holds no record of the agent,
 * so each command checks for both system and slot, and otherwise ends in refuse().
 */
#include "engine/nav/NavMeshAgent.hpp"

#include "engine/core/base/Log.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/nav/NavigationSystem.hpp"

namespace engine {

// The flag is shared by all operations and is not reset here, so a refused warp also silences a
// later refused setDestination.
bool NavMeshAgent::refuse(const char* operation) const {
    if (!warned_) {
        warned_ = true;
        std::string why = !isActiveAndEnabled()          ? "the agent is disabled"
                          : !NavigationSystem::current() ? "there is no navigation system"
                                                         : "the agent is not on a navigation mesh";
        Log::warning(describe() + ": " + operation + " does nothing: " + why + ".", this);
    }
    return false;
}

bool NavMeshAgent::setDestination(glm::vec3 target) {
    NavigationSystem* nav = NavigationSystem::current();
    if (!nav || slot_ < 0)
        return refuse("setDestination");
    return nav->setDestination(*this, target);
}

glm::vec3 NavMeshAgent::destination() const {
    return hasPath_ ? destination_ : transform().position();
}

float NavMeshAgent::remainingDistance() const {
    if (!hasPath_)
        return 0;
    // The system clears the flag when it steps the crowd or moves the path's end; calls in between
    // reuse one measurement.
    if (remainingFresh_ || slot_ < 0)
        return remaining_;
    NavigationSystem* nav = NavigationSystem::current();
    return nav ? nav->remainingDistance(*this) : remaining_;
}

void NavMeshAgent::stop() {
    setIsStopped(true);
}
void NavMeshAgent::resume() {
    setIsStopped(false);
}

void NavMeshAgent::setIsStopped(bool stopped) {
    const char* op = stopped ? "stop" : "resume";
    NavigationSystem* nav = NavigationSystem::current();
    if (!nav || slot_ < 0) {
        refuse(op);
        return;
    }
    nav->setStopped(*this, stopped, op);
}

bool NavMeshAgent::warp(glm::vec3 position) {
    NavigationSystem* nav = NavigationSystem::current();
    if (!nav || slot_ < 0)
        return refuse("warp");
    return nav->warp(*this, position);
}

template class Listed<NavMeshAgent, NavigationSystem>;

} // namespace engine
