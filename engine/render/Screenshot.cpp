#include "engine/render/Screenshot.hpp"

#include "engine/render/GlInternal.hpp"

#include <stb_image_write.h>

#include <cstring>
#include <system_error>

namespace engine {

std::string writePng(const std::filesystem::path& file, int width, int height,
                     const std::vector<std::uint8_t>& rgba) {
    if (width <= 0 || height <= 0 || rgba.size() < std::size_t(width) * std::size_t(height) * 4)
        return "no picture to write";
    std::error_code ec;
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path(), ec);
    // Written next to the target and renamed, so a reader never sees half a file.
    std::filesystem::path tmp = file;
    tmp += ".part";
    if (!stbi_write_png(tmp.string().c_str(), width, height, 4, rgba.data(), width * 4))
        return "cannot write " + file.string();
    std::filesystem::rename(tmp, file, ec);
    if (ec)
        return "cannot write " + file.string() + ": " + ec.message();
    return {};
}

std::vector<std::uint8_t> readFramebuffer(glm::ivec2 size) {
    std::size_t row = std::size_t(size.x) * 4;
    std::vector<std::uint8_t> bottomUp(row * std::size_t(size.y));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    std::vector<std::uint8_t> topDown(bottomUp.size());
    for (int y = 0; y < size.y; ++y)
        std::memcpy(&topDown[std::size_t(y) * row], &bottomUp[std::size_t(size.y - 1 - y) * row],
                    row);
    // The window's alpha is not part of the picture.
    for (std::size_t i = 3; i < topDown.size(); i += 4)
        topDown[i] = 255;
    return topDown;
}

} // namespace engine
