// Screenshots: the drawn frame as a PNG file.
#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace engine {

// Writes RGBA pixels (rows from the top) as a PNG. Returns an empty string or the reason.
std::string writePng(const std::filesystem::path& file, int width, int height,
                     const std::vector<std::uint8_t>& rgba);

// Reads back the current GL framebuffer of `size` pixels (rows from the top).
std::vector<std::uint8_t> readFramebuffer(glm::ivec2 size);

} // namespace engine
