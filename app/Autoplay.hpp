// --autoplay: a bot that plays through the same input a person uses.
#pragma once

#include "engine/core/frame/Subsystem.hpp"

#include <memory>

namespace app {

std::unique_ptr<engine::Subsystem> makeAutoplay();

} // namespace app
