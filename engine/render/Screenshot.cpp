#include "engine/render/Screenshot.hpp"

#include "engine/render/GlInternal.hpp"

#include <stb_image_write.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace engine {

std::string writePng(const std::filesystem::path& file, int width, int height,
                     const std::vector<std::uint8_t>& rgba) {
    if (width <= 0 || height <= 0 || rgba.size() < std::size_t(width) * std::size_t(height) * 4)
        return "no picture to write";
    std::error_code ec;
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path(), ec);
    // Written next to the target and renamed, so a reader never sees half a file. The
    // temporary name is fresh and created exclusively: a link planted under a fixed name
    // would be followed, and the descriptor is not handed to programs started later.
    std::string tmp = file.string() + ".XXXXXX.part";
    const int fd = ::mkostemps(tmp.data(), 5, O_CLOEXEC);
    if (fd < 0)
        return "cannot write " + file.string() + ": " + std::strerror(errno);
    ::fchmod(fd, 0644); // a picture to share, not the 0600 of a temporary file
    struct Sink {
        int fd;
        bool ok = true;
    } sink{fd};
    auto put = [](void* context, void* data, int size) {
        auto& out = *static_cast<Sink*>(context);
        const char* bytes = static_cast<const char*>(data);
        while (out.ok && size > 0) {
            const ssize_t n = ::write(out.fd, bytes, std::size_t(size));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                out.ok = false;
            else {
                bytes += n;
                size -= int(n);
            }
        }
    };
    const bool encoded =
        stbi_write_png_to_func(put, &sink, width, height, 4, rgba.data(), width * 4) != 0;
    const bool closed = ::close(fd) == 0;
    if (!encoded || !sink.ok || !closed) {
        ::unlink(tmp.c_str());
        return "cannot write " + file.string();
    }
    std::filesystem::rename(tmp, file, ec);
    if (ec) {
        ::unlink(tmp.c_str());
        return "cannot write " + file.string() + ": " + ec.message();
    }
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
