// PrefsStore: the persistent map behind PlayerPrefs — text keys to 32-bit integers or
// texts — in memory or in one JSON file, with a journal beside it so that a write costs
// what changed, not the size of the store.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

using PrefValue = std::variant<std::int32_t, std::string>;

// The steps of a write, in the order a flush takes them (see flush()).
enum class WriteStep {
    CreateTemporary, // open a new temporary file beside the file
    WriteTemporary,  // each write of the whole document into it
    SyncTemporary,
    CloseTemporary,
    RenameTemporary, // over the file
    SyncDirectory,   // after the rename, and after the journal is created
    RetireJournal,   // remove the journal the new file holds, or keep a damaged one aside
    OpenJournal,
    AppendJournal, // each write of one frame's record
    SyncJournal,
};

class PrefsStore {
public:
    // An in-memory store: nothing is read or written on disk.
    PrefsStore() = default;
    // A store backed by `file` and its journal "<file>.journal". Call load() to read them.
    explicit PrefsStore(std::filesystem::path file) : file_(std::move(file)) {}
    ~PrefsStore();
    PrefsStore(const PrefsStore&) = delete;
    PrefsStore& operator=(const PrefsStore&) = delete;

    struct LoadResult {
        bool ok = true;               // false: the file did not parse
        std::string error;            // why, when not ok
        std::filesystem::path keptAs; // where the unreadable file was moved
        std::string warning;          // the file loaded but its journal was damaged or not repaired
    };
    // Reads the file and replays its journal. A missing file is an empty store. A file
    // that does not parse, is not a regular file (a fifo, a device) or is larger than
    // maxFileBytes() is moved aside under a new name with its journal, and the store starts
    // empty. A journal cut short by a crash is replayed up to its last whole record and
    // folded into the file.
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
    // Makes what changed durable before it returns. Usually one synced append of the
    // changes to the journal; the whole file is rewritten (temporary file, synced, renamed
    // over the file, directory synced, journal retired) when there is no file yet, after
    // deleteAll(), after a failed append, or when the journal would grow past half the
    // file's size (and past journalMinBytes()). Returns an empty string or why it failed
    // (the values stay dirty).
    std::string flush();
    [[nodiscard]] const std::optional<std::filesystem::path>& file() const { return file_; }
    [[nodiscard]] std::filesystem::path journalFile() const;

    // The size the journal may always reach before it is folded into the file, in bytes.
    static constexpr std::size_t kDefaultJournalMinBytes = 16u << 10;
    void setJournalMinBytes(std::size_t bytes) { journalMinBytes_ = bytes; }
    [[nodiscard]] std::size_t journalMinBytes() const { return journalMinBytes_; }

    // For crash tests: called before each step of a write, so a test can stop there.
    void setWriteStepHook(std::function<void(WriteStep)> hook) { stepHook_ = std::move(hook); }

    // The file's JSON text for the current values.
    [[nodiscard]] std::string serialize() const;

private:
    std::string appendToJournal(const std::string& record);
    std::string rewriteFile();
    void closeJournal();
    void step(WriteStep s) const {
        if (stepHook_) {
            stepHook_(s);
        }
    }

    std::optional<std::filesystem::path> file_;
    std::map<std::string, PrefValue, std::less<>> values_;
    bool dirty_ = false;
    std::size_t maxFileBytes_ = kDefaultMaxFileBytes;

    // Keys set or deleted since the last flush; the journal's next record.
    std::set<std::string, std::less<>> changed_;
    bool rewrite_ = false;          // the next flush rewrites the whole file
    bool keepJournalAside_ = false; // it is damaged: the rewrite keeps it rather than removes it
    std::uint64_t generation_ = 0;  // of the file on disk; its journal names it
    std::size_t fileBytes_ = 0;     // size of the file on disk
    std::size_t journalBytes_ = 0;  // size of the journal on disk, 0 when there is none
    int journalFd_ = -1;            // open for appending, or -1
    std::filesystem::path journalKeptAs_; // where the last rewrite kept a damaged journal
    std::size_t journalMinBytes_ = kDefaultJournalMinBytes;
    std::function<void(WriteStep)> stepHook_;
};

} // namespace engine
