/*
 * Defines the shared time pointer, null until an engine sets it.
 */
#include "engine/time/TimeState.hpp"

namespace engine::detail {

TimeState* currentTime = nullptr;

} // namespace engine::detail
