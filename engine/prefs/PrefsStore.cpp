// PrefsStore: the file format and the crash-safe write.
//
// File:   {"format": 1, "values": {"key": 5, "name": "text"}}
//         Integers are JSON integers within int32, texts are JSON strings (UTF-8). Any other
//         value, a missing member or another format number makes the file unreadable.
//         Other top-level members are ignored.
// Write:  the whole map goes to a fresh temporary beside the file ("<name>.tmp-<pid>-<n>"),
//         which is synced and then renamed over the file, and the directory is synced, so
//         the file on disk is always either the old or the new complete document.
// Load:   a file that cannot be read or does not parse is renamed to "<name>.corrupt-<UTC
// yyyymmddThhmmss>[-n]",
//         never replacing an earlier kept file, so the next write cannot destroy it.
//         Temporaries left by a writer that died mid-write are removed.
//
// Errors are returned as text without the file's path; the caller adds it when it logs.
#include "engine/prefs/PrefsStore.hpp"

#include "engine/assets/AssetFiles.hpp"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int kFormat = 1;
constexpr const char* kTempInfix = ".tmp-";
constexpr const char* kCorruptInfix = ".corrupt-";

std::string errnoText(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

fs::path directoryOf(const fs::path& file) {
    fs::path dir = file.parent_path();
    return dir.empty() ? fs::path(".") : dir;
}

// Reads the whole file. nullopt and no error when it does not exist (also when a plain
// file stands where a directory of its path should be: the write will say so).
// Anything but a regular file of at most maxBytes is an error: a fifo would block the
// launch and a device would be read without end. Non-blocking, so opening a fifo returns.
std::optional<std::string> readWhole(const fs::path& file, std::size_t maxBytes,
                                     std::string& error) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno != ENOENT && errno != ENOTDIR) {
            error = errnoText("cannot open");
        }
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = errnoText("cannot stat");
        ::close(fd);
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        error = "cannot read: not a regular file";
        ::close(fd);
        return std::nullopt;
    }
    const std::string tooLarge = "is larger than " + std::to_string(maxBytes) + " bytes";
    if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
        error = tooLarge;
        ::close(fd);
        return std::nullopt;
    }
    std::string text;
    char buffer[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = errnoText("cannot read");
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() > maxBytes) { // grew while being read
            error = tooLarge;
            ::close(fd);
            return std::nullopt;
        }
    }
    ::close(fd);
    return text;
}

// Parses a document into `out`; returns "" or why it is not a preference file.
std::string parseDocument(const std::string& text,
                          std::map<std::string, PrefValue, std::less<>>& out) {
    JsonFile parsed = parseJson(text);
    if (!parsed.ok()) {
        return "does not parse (" + parsed.error + ")";
    }
    const json& doc = parsed.value;
    if (!doc.is_object()) {
        return "is not a JSON object";
    }
    auto format = doc.find("format");
    if (format == doc.end()) {
        return "has no \"format\"";
    }
    if (!format->is_number_integer() || format->get<std::int64_t>() != kFormat) {
        return "has format " + jsonExcerpt(*format) + ", expected " + std::to_string(kFormat);
    }
    auto values = doc.find("values");
    if (values == doc.end() || !values->is_object()) {
        return "has no \"values\" object";
    }
    for (const auto& [key, value] : values->items()) {
        if (value.is_string()) {
            out.emplace(key, value.get<std::string>());
        } else if (value.is_number_unsigned()) {
            auto v = value.get<std::uint64_t>();
            if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
                return "value of \"" + key +
                       "\" is outside the 32-bit range: " + jsonExcerpt(value);
            }
            out.emplace(key, static_cast<std::int32_t>(v));
        } else if (value.is_number_integer()) {
            auto v = value.get<std::int64_t>();
            if (v < std::numeric_limits<std::int32_t>::min() ||
                v > std::numeric_limits<std::int32_t>::max()) {
                return "value of \"" + key +
                       "\" is outside the 32-bit range: " + jsonExcerpt(value);
            }
            out.emplace(key, static_cast<std::int32_t>(v));
        } else {
            return "value of \"" + key +
                   "\" is neither an integer nor a text: " + jsonExcerpt(value);
        }
    }
    return {};
}

std::string utcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%S", &utc);
    return text;
}

// Renames `from` to `to` unless `to` exists. Returns 0, or the errno (EEXIST: taken).
int renameNoReplace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    // The file system cannot rename without replacing: a hard link cannot replace either.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return 0;
    }
    if (errno == EEXIST) {
        return EEXIST;
    }
    // No hard links either: test, then rename (only a concurrent writer could race us).
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) {
        return EEXIST;
    }
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Moves an unreadable file aside; returns the new path, or empty with `error` set.
fs::path keepAside(const fs::path& file, std::string& error) {
    const std::string base = file.filename().string() + kCorruptInfix + utcStamp();
    const fs::path dir = file.parent_path();
    for (int n = 0; n < 10000; ++n) {
        fs::path target = dir / (n == 0 ? base : base + "-" + std::to_string(n));
        int result = renameNoReplace(file, target);
        if (result == 0) {
            return target;
        }
        if (result != EEXIST) {
            error = std::string("cannot move it aside: ") + std::strerror(result);
            return {};
        }
    }
    error = "cannot move it aside: every name is taken";
    return {};
}

// Removes "<name>.tmp-*" files beside `file`: a writer killed mid-write leaves them.
void removeStaleTemporaries(const fs::path& file) {
    const std::string prefix = file.filename().string() + kTempInfix;
    std::error_code ec;
    fs::directory_iterator it(directoryOf(file), ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with(prefix)) {
            std::error_code ignored;
            fs::remove(it->path(), ignored);
        }
    }
}

bool writeAll(int fd, const std::string& text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// Syncs a directory so a rename in it survives a power cut. File systems that cannot sync
// a directory say EINVAL; there is nothing more to do on them.
std::string syncDirectory(const fs::path& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return errnoText("cannot open the directory to sync it");
    }
    std::string error;
    if (::fsync(fd) != 0 && errno != EINVAL) {
        error = errnoText("cannot sync the directory");
    }
    ::close(fd);
    return error;
}

} // namespace

PrefsStore::LoadResult PrefsStore::load() {
    LoadResult result;
    values_.clear();
    dirty_ = false;
    if (!file_) {
        return result;
    }
    removeStaleTemporaries(*file_);

    // A file that exists but cannot be read is kept aside like one that does not parse:
    // the next write would otherwise replace it unseen.
    std::string why;
    std::optional<std::string> text = readWhole(*file_, maxFileBytes_, why);
    if (text) {
        std::map<std::string, PrefValue, std::less<>> parsed;
        why = parseDocument(*text, parsed);
        if (why.empty()) {
            values_ = std::move(parsed);
            return result;
        }
    } else if (why.empty()) {
        return result; // no file yet
    }
    result.ok = false;
    std::string moveError;
    result.keptAs = keepAside(*file_, moveError);
    result.error = moveError.empty() ? why : why + "; " + moveError;
    return result;
}

std::optional<std::int32_t> PrefsStore::getInt(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) {
        return std::nullopt;
    }
    if (const auto* v = std::get_if<std::int32_t>(&it->second)) {
        return *v;
    }
    return std::nullopt;
}

std::optional<std::string> PrefsStore::getString(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) {
        return std::nullopt;
    }
    if (const auto* v = std::get_if<std::string>(&it->second)) {
        return *v;
    }
    return std::nullopt;
}

bool PrefsStore::hasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

namespace {

// Whether `text` is well-formed UTF-8: no stray or missing continuation bytes, no overlong
// forms, no surrogates, nothing above U+10FFFF.
bool validUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        std::uint32_t cp = 0;
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            extra = 1;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            extra = 2;
            cp = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            extra = 3;
            cp = b & 0x07;
        } else {
            return false;
        }
        if (text.size() - i - 1 < extra) {
            return false;
        }
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0) != 0x80) {
                return false;
            }
            cp = (cp << 6) | (c & 0x3F);
        }
        const std::uint32_t smallest[] = {0, 0x80, 0x800, 0x10000};
        if (cp < smallest[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        i += extra + 1;
    }
    return true;
}

} // namespace

std::string PrefsStore::keyError(std::string_view key) {
    if (validUtf8(key)) {
        return {};
    }
    return "preference key is not valid UTF-8 (" + std::to_string(key.size()) +
           " bytes); it is not stored";
}

std::string PrefsStore::set(std::string key, PrefValue value) {
    if (auto bad = keyError(key); !bad.empty()) {
        return bad;
    }
    auto it = values_.find(key);
    if (it != values_.end()) {
        if (it->second == value) {
            return {};
        }
        it->second = std::move(value);
    } else {
        values_.emplace(std::move(key), std::move(value));
    }
    dirty_ = true;
    return {};
}

void PrefsStore::deleteKey(std::string_view key) {
    auto it = values_.find(key);
    if (it != values_.end()) {
        values_.erase(it);
        dirty_ = true;
    }
}

void PrefsStore::deleteAll() {
    if (!values_.empty()) {
        values_.clear();
        dirty_ = true;
    }
}

std::string PrefsStore::serialize() const {
    json values = json::object();
    for (const auto& entry : values_) {
        json& slot = values[entry.first];
        std::visit([&slot](const auto& v) { slot = v; }, entry.second);
    }
    json doc = {{"format", kFormat}, {"values", std::move(values)}};
    // Texts are meant to be UTF-8; invalid bytes are written as U+FFFD rather than failing
    // every write from then on.
    return doc.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

std::string PrefsStore::flush() {
    if (!dirty_) {
        return {};
    }
    if (!file_) {
        dirty_ = false;
        return {};
    }
    const fs::path dir = directoryOf(*file_);
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        return "cannot create the directory " + dir.string() + ": " + ec.message();
    }

    const std::string text = serialize();

    // A name of our own: the process id keeps two processes apart, the counter two stores
    // (or a leftover from an earlier failure) in one process.
    static std::atomic<unsigned> counter{0};
    fs::path temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = dir / (file_->filename().string() + kTempInfix + std::to_string(::getpid()) + "-" +
                      std::to_string(counter.fetch_add(1)));
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) {
            return errnoText(("cannot create " + temp.string()).c_str());
        }
    }
    if (fd < 0) {
        return "cannot create a temporary file in " + dir.string();
    }

    auto fail = [&](const char* what) {
        std::string error = errnoText(what);
        if (fd >= 0) {
            ::close(fd);
        }
        ::unlink(temp.c_str());
        return error;
    };
    if (!writeAll(fd, text)) {
        return fail("cannot write the temporary file");
    }
    if (::fsync(fd) != 0) {
        return fail("cannot sync the temporary file");
    }
    int closed = ::close(fd);
    fd = -1;
    if (closed != 0) {
        return fail("cannot close the temporary file");
    }
    if (::rename(temp.c_str(), file_->c_str()) != 0) {
        return fail("cannot rename the temporary file over the preference file");
    }
    if (std::string error = syncDirectory(dir); !error.empty()) {
        // The new file is in place but may not survive a power cut: write it again later.
        return error;
    }
    dirty_ = false;
    return {};
}

} // namespace engine
