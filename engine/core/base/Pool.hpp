// Pool: size-class allocation for components and coroutine frames, so objects made one
// after another sit next to each other in memory and per-frame walks stay in cache.
// Main thread only. Sanitizer builds use the plain heap, so misuse is still caught.
#pragma once

#include <cstddef>

namespace engine::pool {

[[nodiscard]] void* allocate(std::size_t bytes);
void release(void* p, std::size_t bytes) noexcept;

} // namespace engine::pool
