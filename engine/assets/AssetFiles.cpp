/*
 * Turns files and text into values that hold either the content or an error message, to be tested
 * with ok(). JSON text has its brackets counted before the library parses it, and the library's
 * own messages are shortened before they are stored. assetFile only joins strings, so a name has
 * to pass assetNameError before it is used there.
 */
#include "engine/assets/AssetFiles.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace engine {

namespace {

// Deepest nesting of brackets outside strings, stopping once past the limit.
int nestingDepth(std::string_view text) {
    // Brackets inside strings do not count: [{"a":"]"}] gives 2. A stray closer can take depth
    // below zero, but the parser stops at it with an error, so what follows it no longer matters.
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            if (deepest > kMaxJsonDepth)
                break;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

} // namespace

std::string boundedMessage(std::string_view message) {
    // The text in front of the quoted input stays whole and only what follows is shortened, so the
    // reason survives a huge input.
    for (std::string_view opener : {"last read: '", "parsing '"}) {
        if (auto at = message.find(opener); at != std::string_view::npos) {
            at += opener.size();
            return std::string(message.substr(0, at)) + textExcerpt(message.substr(at));
        }
    }
    return textExcerpt(message, 400);
}

JsonFile parseJson(std::string_view text) {
    JsonFile out;
    if (nestingDepth(text) > kMaxJsonDepth) {
        out.error = "bad JSON: nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
        return out;
    }
    try {
        out.value = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        // Not only parse_error: 1e999 throws out_of_range.
        out.error = "bad JSON: " + boundedMessage(e.what());
    } catch (const std::exception& e) {
        out.error = "bad JSON: " + boundedMessage(e.what());
    }
    return out;
}

JsonFile readJsonFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        JsonFile out;
        out.error = "cannot open file";
        return out;
    }
    std::stringstream text;
    // An empty file leaves the text empty, which the parser then reports as bad JSON.
    text << in.rdbuf();
    return parseJson(text.str());
}

FileText readRegularFile(const std::filesystem::path& file, std::size_t maxBytes) {
    FileText out;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        out.error = std::string("cannot open: ") + std::strerror(errno);
        return out;
    }
    const std::string tooLarge = "larger than " + std::to_string(maxBytes) + " bytes";
    struct stat st {};
    // Asking the descriptor, not the path, makes the check apply to the very file that is read,
    // even if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        out.error = "not a regular file";
    } else if (std::uintmax_t(st.st_size) > maxBytes) {
        out.error = tooLarge;
    } else {
        out.text.reserve(std::size_t(st.st_size));
        char buffer[1 << 16];
        // Reads to the end whatever st_size said, since that is only a snapshot. The limit is
        // tested after each chunk, so the text runs over by at most one buffer before this stops.
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                out.error = std::string("cannot read: ") + std::strerror(errno);
                break;
            }
            if (n == 0)
                break;
            out.text.append(buffer, std::size_t(n));
            if (out.text.size() > maxBytes) { // grew while being read
                out.error = tooLarge;
                break;
            }
        }
    }
    ::close(fd);
    // A failure part way leaves no partial text behind.
    if (!out.ok())
        out.text.clear();
    return out;
}

std::string textExcerpt(std::string_view text, std::size_t maxChars) {
    if (text.size() <= maxChars)
        return std::string(text);
    // text[cut] exists because the text is longer than maxChars. With maxChars 80 and a two-byte
    // character at offsets 79 and 80, cut steps back to 79 and the character is dropped whole. The
    // dots come on top of the limit.
    std::size_t cut = maxChars;
    // Not inside a character: back over continuation bytes to the start of the one cut.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return std::string(text.substr(0, cut)) + "...";
}

std::string jsonExcerpt(const nlohmann::json& value, std::size_t maxChars) {
    // With replace, bytes that are not valid UTF-8 become a replacement character; the default
    // handler would throw while an error message is being built.
    return textExcerpt(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                       maxChars);
}

std::string assetNameError(std::string_view name) {
    // The length 3 keeps the NUL in the set; read as a plain C string it would end there.
    const bool bad = name.empty() || name == "." || name == ".." ||
                     name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos;
    if (!bad)
        return {};
    std::string shown(name.substr(0, 80));
    for (char& c : shown)
        if (c == '\0')
            c = '?';
    return "\"" + shown +
           "\" is not an asset name (a name stays inside its folder: no '/', "
           "'\\', \".\" or \"..\")";
}

std::filesystem::path assetFile(const std::filesystem::path& assetsDir, std::string_view folder,
                                std::string_view name) {
    return assetsDir / std::string(folder) / (std::string(name) + ".json");
}

std::filesystem::path userCacheDir() {
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "fusetag";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".cache" / "fusetag";
    return {};
}

std::filesystem::path defaultAssetsDir() {
    if (const char* env = std::getenv("FUSETAG_ASSETS"); env && *env)
        return env;
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // For /opt/game/bin/run this tries /opt/game/bin, /opt/game and /opt, but not the root
        // itself; a folder counts only if it holds build.json.
        for (auto dir = exe.parent_path(); !dir.empty() && dir != dir.root_path();
             dir = dir.parent_path()) {
            if (std::filesystem::exists(dir / "assets" / "build.json", ec))
                return dir / "assets";
            if (std::filesystem::exists(dir / "share" / "fusetag" / "assets" / "build.json", ec))
                return dir / "share" / "fusetag" / "assets";
        }
    }
#ifdef FUSETAG_SOURCE_ASSETS
    return FUSETAG_SOURCE_ASSETS;
#else
    return "assets";
#endif
}

} // namespace engine
