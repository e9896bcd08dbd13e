#include "engine/adservice/AdSystem.hpp"

#include "engine/input/Input.hpp"
#include "engine/services/Time.hpp"

namespace engine {

void AdSystem::beginFrame() {
    const double now = Time::realtimeSinceStartup();
    const bool covered = service_->coversScreen();
    service_->handleInput(now);
    service_->deliver(now);
    // Also on the frame the overlay goes away, so the press that closed it stays with it.
    Input::setBlocked(covered || service_->coversScreen());
}

} // namespace engine
