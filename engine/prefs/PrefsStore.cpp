// PrefsStore: the file format, the journal and the crash-safe writes.
//
// Sections: reading files; the file's document; the journal's records; moving files aside;
// writing; load; values; flush.
//
// File:    {"format": 1, "generation": 3, "values": {"key": 5, "name": "text"}}
//          Integers are JSON integers within int32, texts are JSON strings (UTF-8). Any
//          other value, a missing member or another format number makes the file
//          unreadable. Other top-level members are ignored; "generation" (0 when absent)
//          counts the rewrites, so a journal can name the file it belongs to.
// Journal: "<file>.journal", one line per record: the CRC-32 of the JSON text in eight hex
//          digits, a space, the JSON text, a newline. The first record names the file's
//          generation, {"journal": 1, "file": 3}; each further one is one flush's changes,
//          {"set": {"key": 6}, "del": ["gone"]}, applied over the file in order.
// Write:   a flush appends its changes to the journal and syncs it (one write, one
//          fdatasync); now and then, and whenever the journal cannot take the record, the
//          whole map goes to a fresh temporary beside the file ("<name>.tmp-<pid>-<n>"),
//          which is synced and renamed over the file with the next generation, the
//          directory is synced, and only then is the journal removed. So the file is always
//          either the old or the new complete document, and a journal left behind by a
//          crash names an older generation and is ignored.
// Load:    a file that cannot be read or does not parse is renamed to "<name>.corrupt-<UTC
//          yyyymmddThhmmss>[-n]" with its journal, never replacing an earlier kept file, so
//          the next write cannot destroy it. The journal is replayed up to its first record
//          that is cut short or fails its check; when it did not end there, the good part
//          is folded into the file at once, so nothing is ever appended after a torn
//          record. A damaged journal (good records after a bad one, more bad lines than
//          the one record a crash cuts short, a first line that is no header, or one
//          naming a newer file) is kept aside with a warning, not removed. Temporaries left by a
//          writer that died mid-write are removed.
//
// Errors are returned as text without the file's path; the caller adds it when it logs.
#include "engine/prefs/PrefsStore.hpp"

#include "engine/assets/AssetFiles.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using Values = std::map<std::string, PrefValue, std::less<>>;

constexpr int kFormat = 1;
constexpr int kJournalFormat = 1;
constexpr const char* kTempInfix = ".tmp-";
constexpr const char* kCorruptInfix = ".corrupt-";
constexpr const char* kJournalSuffix = ".journal";

std::string errnoText(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

fs::path directoryOf(const fs::path& file) {
    fs::path dir = file.parent_path();
    return dir.empty() ? fs::path(".") : dir;
}

// ---------------------------------------------------------------- reading files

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

// ---------------------------------------------------------------- the file's document

// Converts one stored value; returns "" or why it is not one.
std::string toValue(const std::string& key, const json& value, PrefValue& out) {
    if (value.is_string()) {
        out = value.get<std::string>();
    } else if (value.is_number_unsigned()) {
        auto v = value.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
            return "value of " + jsonExcerpt(key) +
                   " is outside the 32-bit range: " + jsonExcerpt(value);
        }
        out = static_cast<std::int32_t>(v);
    } else if (value.is_number_integer()) {
        auto v = value.get<std::int64_t>();
        if (v < std::numeric_limits<std::int32_t>::min() ||
            v > std::numeric_limits<std::int32_t>::max()) {
            return "value of " + jsonExcerpt(key) +
                   " is outside the 32-bit range: " + jsonExcerpt(value);
        }
        out = static_cast<std::int32_t>(v);
    } else {
        return "value of " + jsonExcerpt(key) +
               " is neither an integer nor a text: " + jsonExcerpt(value);
    }
    return {};
}

// Texts are meant to be UTF-8; invalid bytes are written as U+FFFD rather than failing
// every write from then on.
std::string dumpLenient(const json& doc, int indent) {
    return doc.dump(indent, ' ', false, json::error_handler_t::replace);
}

// Parses a document into `out` and `generation`; returns "" or why it is not a
// preference file.
std::string parseDocument(const std::string& text, Values& out, std::uint64_t& generation) {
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
    generation = 0;
    if (auto g = doc.find("generation"); g != doc.end()) {
        if (!g->is_number_unsigned()) {
            return "has generation " + jsonExcerpt(*g) + ", expected a count";
        }
        generation = g->get<std::uint64_t>();
    }
    auto values = doc.find("values");
    if (values == doc.end() || !values->is_object()) {
        return "has no \"values\" object";
    }
    for (const auto& [key, value] : values->items()) {
        PrefValue v;
        if (std::string why = toValue(key, value, v); !why.empty()) {
            return why;
        }
        out.emplace(key, std::move(v));
    }
    return {};
}

// A key or a value as JSON text. Written entry by entry rather than through a document
// of the whole map: a rewrite of a large store costs a third as much.
std::string textJson(std::string_view text) {
    return dumpLenient(json(text), -1);
}

std::string valueJson(const PrefValue& value) {
    if (const auto* i = std::get_if<std::int32_t>(&value)) {
        return std::to_string(*i);
    }
    return textJson(std::get<std::string>(value));
}

std::string documentText(const Values& values, std::uint64_t generation) {
    std::string text = "{\n  \"format\": " + std::to_string(kFormat) + ",\n";
    if (generation > 0) {
        text += "  \"generation\": " + std::to_string(generation) + ",\n";
    }
    text += "  \"values\": {";
    const char* separator = "\n    ";
    for (const auto& [key, value] : values) {
        text += separator;
        text += textJson(key);
        text += ": ";
        text += valueJson(value);
        separator = ",\n    ";
    }
    text += values.empty() ? "}\n}\n" : "\n  }\n}\n";
    return text;
}

// ---------------------------------------------------------------- the journal's records

constexpr std::array<std::uint32_t, 256> kCrcTable = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) {
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        table[n] = c;
    }
    return table;
}();

// CRC-32 (the one of zip and PNG): catches a record cut short or torn by a power cut.
std::uint32_t crc32(std::string_view bytes) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (char b : bytes) {
        c = kCrcTable[(c ^ static_cast<unsigned char>(b)) & 0xFFu] ^ (c >> 8);
    }
    return c ^ 0xFFFFFFFFu;
}

// One line of the journal: the check, the record, a newline.
std::string journalLine(const std::string& text) {
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", crc32(text));
    return std::string(crc) + " " + text + "\n";
}

std::string journalHeader(std::uint64_t generation) {
    return journalLine(dumpLenient({{"journal", kJournalFormat}, {"file", generation}}, -1));
}

// The record of the keys in `changed`: their values now, or their deletion. nullopt once
// it would be longer than `maxBytes`: rewriting the file is the better buy then.
std::optional<std::string> journalRecord(const Values& values,
                                         const std::set<std::string, std::less<>>& changed,
                                         std::size_t maxBytes) {
    std::string set;
    std::string del;
    for (const std::string& key : changed) {
        std::string& list = values.contains(key) ? set : del;
        if (!list.empty()) {
            list += ',';
        }
        list += textJson(key);
        if (auto it = values.find(key); it != values.end()) {
            list += ':';
            list += valueJson(it->second);
        }
        if (set.size() + del.size() > maxBytes) {
            return std::nullopt;
        }
    }
    std::string text = "{";
    if (!set.empty()) {
        text += "\"set\":{" + set + "}";
    }
    if (!del.empty()) {
        text += std::string(set.empty() ? "" : ",") + "\"del\":[" + del + "]";
    }
    text += "}";
    if (text.size() + 10 > maxBytes) {
        return std::nullopt;
    }
    return journalLine(text);
}

// One line without its newline: the checked JSON, or nullopt.
std::optional<json> decodeLine(std::string_view line) {
    if (line.size() < 10 || line[8] != ' ') {
        return std::nullopt;
    }
    std::uint32_t crc = 0;
    for (char c : line.substr(0, 8)) {
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) {
            return std::nullopt;
        }
        crc = crc << 4 | static_cast<std::uint32_t>(digit);
    }
    const std::string_view text = line.substr(9);
    if (crc32(text) != crc) {
        return std::nullopt;
    }
    JsonFile parsed = parseJson(text);
    if (!parsed.ok() || !parsed.value.is_object()) {
        return std::nullopt;
    }
    return std::move(parsed.value);
}

// Applies one record to `values`, whole or not at all; false when it is not a record.
bool applyRecord(const json& record, Values& values) {
    Values sets;
    std::vector<std::string> dels;
    for (const auto& [member, body] : record.items()) {
        if (member == "set" && body.is_object()) {
            for (const auto& [key, value] : body.items()) {
                PrefValue v;
                if (!toValue(key, value, v).empty()) {
                    return false;
                }
                sets.insert_or_assign(key, std::move(v));
            }
        } else if (member == "del" && body.is_array()) {
            for (const json& key : body) {
                if (!key.is_string()) {
                    return false;
                }
                dels.push_back(key.get<std::string>());
            }
        } else {
            return false;
        }
    }
    for (auto& [key, value] : sets) {
        values.insert_or_assign(key, std::move(value));
    }
    for (const std::string& key : dels) {
        values.erase(key);
    }
    return true;
}

struct Replay {
    bool stale = false;        // it names an older file: everything in it is in the file
    std::size_t goodBytes = 0; // the length of its good beginning
    std::string damage;        // why it was not all good beyond a torn end, or ""
};

// Replays the journal `text` over `values`, which hold the file of `generation`.
Replay replayJournal(std::string_view text, std::uint64_t generation, Values& values) {
    Replay replay;
    std::size_t at = 0;
    bool header = true;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) {
            break; // a record cut short
        }
        std::optional<json> line = decodeLine(text.substr(at, end - at));
        if (!line) {
            break;
        }
        if (header) {
            auto format = line->find("journal");
            auto file = line->find("file");
            if (format == line->end() || *format != kJournalFormat || file == line->end() ||
                !file->is_number_unsigned()) {
                break;
            }
            const auto named = file->get<std::uint64_t>();
            if (named < generation) {
                replay.stale = true;
                return replay;
            }
            if (named > generation) {
                replay.damage = "it belongs to a newer preference file (generation " +
                                std::to_string(named) + ", the file has " +
                                std::to_string(generation) + ")";
                return replay;
            }
            header = false;
        } else if (!applyRecord(*line, values)) {
            break;
        }
        at = end + 1;
        replay.goodBytes = at;
    }
    if (at >= text.size()) {
        return replay;
    }
    // A crash leaves at most the one record it interrupted, the last: a good record after a
    // bad one, more than one bad line, or a first line that is no beginning of its header
    // means the journal was damaged otherwise (converted line ends, garbage).
    for (std::size_t next = text.find('\n', at); next != std::string_view::npos;) {
        const std::size_t end = text.find('\n', next + 1);
        if (end == std::string_view::npos) {
            break;
        }
        if (decodeLine(text.substr(next + 1, end - next - 1))) {
            replay.damage =
                "a record at byte " + std::to_string(at) + " is damaged and good ones follow it";
            return replay;
        }
        next = end;
    }
    const std::string_view bad = text.substr(at);
    const std::size_t badLines =
        static_cast<std::size_t>(std::count(bad.begin(), bad.end(), '\n')) +
        (bad.back() == '\n' ? 0 : 1);
    if (header && !journalHeader(generation).starts_with(bad.substr(0, bad.find('\n')))) {
        replay.damage = "none of its " + std::to_string(badLines) + " lines is a good record";
    } else if (badLines > 1) {
        replay.damage = "its last " + std::to_string(badLines) + " lines, from byte " +
                        std::to_string(at) + " on, are damaged";
    }
    return replay;
}

// ---------------------------------------------------------------- moving files aside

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

// ---------------------------------------------------------------- writing

// Writes all of `text`, calling `beforeEach` before each write.
bool writeAll(int fd, const std::string& text, const std::function<void()>& beforeEach) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        beforeEach();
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

// ---------------------------------------------------------------- load

PrefsStore::~PrefsStore() {
    closeJournal();
}

fs::path PrefsStore::journalFile() const {
    return file_ ? fs::path(file_->string() + kJournalSuffix) : fs::path();
}

PrefsStore::LoadResult PrefsStore::load() {
    LoadResult result;
    closeJournal();
    values_.clear();
    changed_.clear();
    dirty_ = false;
    rewrite_ = false;
    keepJournalAside_ = false;
    generation_ = 0;
    fileBytes_ = 0;
    journalBytes_ = 0;
    if (!file_) {
        return result;
    }
    removeStaleTemporaries(*file_);
    const fs::path journal = journalFile();

    // A file that exists but cannot be read is kept aside like one that does not parse:
    // the next write would otherwise replace it unseen.
    std::string why;
    std::optional<std::string> text = readWhole(*file_, maxFileBytes_, why);
    if (text) {
        Values parsed;
        why = parseDocument(*text, parsed, generation_);
        if (why.empty()) {
            values_ = std::move(parsed);
            fileBytes_ = text->size();
        }
    } else if (why.empty()) {
        rewrite_ = true; // no file yet: the first write creates it
    }
    if (!why.empty()) {
        generation_ = 0;
        result.ok = false;
        std::string moveError;
        result.keptAs = keepAside(*file_, moveError);
        result.error = moveError.empty() ? why : why + "; " + moveError;
        // Its journal is of no use without it, and of no use to a new file.
        std::error_code ec;
        if (fs::exists(fs::symlink_status(journal, ec))) {
            std::string journalError;
            fs::path kept = keepAside(journal, journalError);
            result.error += journalError.empty() ? "; its journal was kept as " + kept.string()
                                                 : "; its journal: " + journalError;
        }
        rewrite_ = true;
        return result;
    }

    std::string journalWhy;
    std::optional<std::string> journalText = readWhole(journal, maxFileBytes_, journalWhy);
    if (!journalText) {
        if (!journalWhy.empty()) {
            std::string moveError;
            fs::path kept = keepAside(journal, moveError);
            result.warning = "its journal " + journalWhy + " and is not applied; " +
                             (moveError.empty() ? "it was kept as " + kept.string() : moveError);
        }
        return result;
    }
    Replay replay = replayJournal(*journalText, generation_, values_);
    if (replay.stale) {
        // Left by a crash between a rewrite and the journal's removal.
        step(WriteStep::RetireJournal);
        ::unlink(journal.c_str());
        return result;
    }
    if (replay.damage.empty() && replay.goodBytes == journalText->size()) {
        journalBytes_ = journalText->size();
        return result;
    }
    // Cut short by a crash, or damaged: fold the good part into the file now, so that no
    // record is ever appended after a bad one.
    if (!replay.damage.empty()) {
        keepJournalAside_ = true;
        result.warning = "its journal is damaged (" + replay.damage +
                         "); the changes after its first " + std::to_string(replay.goodBytes) +
                         " bytes are not applied";
    }
    rewrite_ = true;
    dirty_ = true;
    journalKeptAs_.clear();
    if (std::string error = rewriteFile(); !error.empty()) {
        result.warning += std::string(result.warning.empty() ? "" : "; ") +
                          "its journal could not be folded into it yet: " + error;
        return result; // the next flush tries again
    }
    dirty_ = false;
    if (!journalKeptAs_.empty()) {
        result.warning += "; the journal was kept as " + journalKeptAs_.string();
    }
    return result;
}

// ---------------------------------------------------------------- values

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
        it = values_.emplace(std::move(key), std::move(value)).first;
    }
    changed_.insert(it->first);
    dirty_ = true;
    return {};
}

void PrefsStore::deleteKey(std::string_view key) {
    auto it = values_.find(key);
    if (it != values_.end()) {
        changed_.insert(it->first);
        values_.erase(it);
        dirty_ = true;
    }
}

void PrefsStore::deleteAll() {
    if (!values_.empty()) {
        values_.clear();
        changed_.clear();
        rewrite_ = true; // the new file is small, the journal would hold every key
        dirty_ = true;
    }
}

std::string PrefsStore::serialize() const {
    return documentText(values_, generation_);
}

// ---------------------------------------------------------------- flush

void PrefsStore::closeJournal() {
    if (journalFd_ >= 0) {
        ::close(journalFd_);
        journalFd_ = -1;
    }
}

std::string PrefsStore::flush() {
    if (!dirty_) {
        return {};
    }
    if (!file_) {
        changed_.clear();
        rewrite_ = false;
        dirty_ = false;
        return {};
    }
    std::string appendError;
    if (!rewrite_) {
        // Half the file: rewriting it then costs at most two bytes per byte appended.
        const std::size_t limit =
            std::min(std::max(journalMinBytes_, fileBytes_ / 2), maxFileBytes_);
        const std::size_t room = limit > journalBytes_ ? limit - journalBytes_ : 0;
        if (std::optional<std::string> record = journalRecord(values_, changed_, room)) {
            appendError = appendToJournal(*record);
            if (appendError.empty()) {
                changed_.clear();
                dirty_ = false;
                return {};
            }
            // Never append after a record that may be half there: rewrite instead.
            rewrite_ = true;
        }
    }
    if (std::string error = rewriteFile(); !error.empty()) {
        return appendError.empty() ? error : appendError + "; " + error;
    }
    changed_.clear();
    dirty_ = false;
    return {};
}

std::string PrefsStore::appendToJournal(const std::string& record) {
    const fs::path journal = journalFile();
    if (journalFd_ < 0) {
        step(WriteStep::OpenJournal);
        int fd =
            ::open(journal.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0) {
            return errnoText("cannot open the journal");
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
            static_cast<std::uintmax_t>(st.st_size) != journalBytes_) {
            ::close(fd);
            return "the journal is not the one this store wrote";
        }
        journalFd_ = fd;
    }
    const bool created = journalBytes_ == 0;
    const std::string text = created ? journalHeader(generation_) + record : record;
    if (!writeAll(journalFd_, text, [this] { step(WriteStep::AppendJournal); })) {
        std::string error = errnoText("cannot append to the journal");
        closeJournal();
        return error;
    }
    step(WriteStep::SyncJournal);
    if (::fdatasync(journalFd_) != 0) {
        std::string error = errnoText("cannot sync the journal");
        closeJournal();
        return error;
    }
    if (created) {
        // Its name must survive a power cut as well as its contents.
        step(WriteStep::SyncDirectory);
        if (std::string error = syncDirectory(directoryOf(*file_)); !error.empty()) {
            closeJournal();
            return error;
        }
    }
    journalBytes_ += text.size();
    return {};
}

std::string PrefsStore::rewriteFile() {
    const fs::path dir = directoryOf(*file_);
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        return "cannot create the directory " + dir.string() + ": " + ec.message();
    }

    const std::uint64_t generation = generation_ + 1;
    const std::string text = documentText(values_, generation);

    // A name of our own: the process id keeps two processes apart, the counter two stores
    // (or a leftover from an earlier failure) in one process.
    static std::atomic<unsigned> counter{0};
    fs::path temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = dir / (file_->filename().string() + kTempInfix + std::to_string(::getpid()) + "-" +
                      std::to_string(counter.fetch_add(1)));
        step(WriteStep::CreateTemporary);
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
    if (!writeAll(fd, text, [this] { step(WriteStep::WriteTemporary); })) {
        return fail("cannot write the temporary file");
    }
    step(WriteStep::SyncTemporary);
    if (::fsync(fd) != 0) {
        return fail("cannot sync the temporary file");
    }
    step(WriteStep::CloseTemporary);
    int closed = ::close(fd);
    fd = -1;
    if (closed != 0) {
        return fail("cannot close the temporary file");
    }
    step(WriteStep::RenameTemporary);
    if (::rename(temp.c_str(), file_->c_str()) != 0) {
        return fail("cannot rename the temporary file over the preference file");
    }
    // From here the file on disk is the new generation: the journal is stale.
    generation_ = generation;
    fileBytes_ = text.size();
    closeJournal();
    journalBytes_ = 0;
    step(WriteStep::SyncDirectory);
    if (std::string error = syncDirectory(dir); !error.empty()) {
        // The new file is in place but may not survive a power cut: write it again later.
        return error;
    }
    // Only now, with the new file durable: a crash before this leaves a journal that names
    // the old generation, which load ignores.
    step(WriteStep::RetireJournal);
    const fs::path journal = journalFile();
    if (keepJournalAside_) {
        std::error_code missing;
        if (fs::exists(fs::symlink_status(journal, missing))) {
            std::string error;
            journalKeptAs_ = keepAside(journal, error);
            if (!error.empty()) {
                return "the damaged journal: " + error;
            }
        }
        keepJournalAside_ = false;
    } else if (::unlink(journal.c_str()) != 0 && errno != ENOENT) {
        return errnoText("cannot remove the journal");
    }
    rewrite_ = false;
    return {};
}

} // namespace engine
