// PrefsStore: the persistent map behind PlayerPrefs — text keys to 32-bit integers or
// texts — in memory or in one JSON file written atomically.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

using PrefValue = std::variant<std::int32_t, std::string>;

class PrefsStore {
public:
    // An in-memory store: nothing is read or written on disk.
    PrefsStore() = default;
    // A store backed by `file`. Call load() to read it.
    explicit PrefsStore(std::filesystem::path file) : file_(std::move(file)) {}

    struct LoadResult {
        bool ok = true;               // false: the file did not parse
        std::string error;            // why, when not ok
        std::filesystem::path keptAs; // where the unreadable file was moved
    };
    // Reads the file. A missing file is an empty store. A file that does not parse, is not
    // a regular file (a fifo, a device) or is larger than maxFileBytes() is moved aside
    // under a new name, and the store starts empty.
    LoadResult load();

    // The largest preference file load() reads, in bytes.
    static constexpr std::size_t kDefaultMaxFileBytes = 4u << 20;
    void setMaxFileBytes(std::size_t bytes) { maxFileBytes_ = bytes; }
    [[nodiscard]] std::size_t maxFileBytes() const { return maxFileBytes_; }

    [[nodiscard]] std::optional<std::int32_t> getInt(std::string_view key) const;
    [[nodiscard]] std::optional<std::string> getString(std::string_view key) const;
    [[nodiscard]] bool hasKey(std::string_view key) const;
    // Stores the value; returns "" or why the key is refused (a key is valid UTF-8, so it
    // reads back as written).
    std::string set(std::string key, PrefValue value);
    [[nodiscard]] static std::string keyError(std::string_view key);
    void deleteKey(std::string_view key);
    void deleteAll();
    [[nodiscard]] const std::map<std::string, PrefValue, std::less<>>& values() const {
        return values_;
    }

    [[nodiscard]] bool dirty() const { return dirty_; }
    // Writes the file if anything changed: temporary file, flush to disk, rename over
    // the old one. Returns an empty string or why it failed (the values stay dirty).
    std::string flush();
    [[nodiscard]] const std::optional<std::filesystem::path>& file() const { return file_; }

    // The file's JSON text for the current values.
    [[nodiscard]] std::string serialize() const;

private:
    std::optional<std::filesystem::path> file_;
    std::map<std::string, PrefValue, std::less<>> values_;
    bool dirty_ = false;
    std::size_t maxFileBytes_ = kDefaultMaxFileBytes;
};

} // namespace engine
