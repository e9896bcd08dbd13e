// The preference store on its own: values, dirty tracking, the file format, the journal,
// unreadable files kept aside, and failed writes.
#include "engine/prefs/PrefsStore.hpp"

#include "TempDir.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <climits>
#include <ctime>
#include <functional>
#include <set>
#include <vector>

#include <sys/stat.h>

namespace {

using engine::PrefsStore;
using engine::PrefValue;
using prefs_test::readFile;
using prefs_test::TempDir;
using prefs_test::writeFile;
namespace fs = std::filesystem;

using Values = std::map<std::string, PrefValue, std::less<>>;

// Files in `dir` whose name starts with `prefix`.
std::set<std::string> filesStartingWith(const fs::path& dir, const std::string& prefix) {
    // An empty prefix matches each entry, so the caller gets a full listing of the folder. Only
    // the folder itself is read, not its subfolders, and a subfolder counts as a name like a file
    // does. The set lets a caller compare the listing with an expected one whatever order the
    // directory gives.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        if (name.starts_with(prefix)) {
            names.insert(name);
        }
    }
    return names;
}

// The table goes to disk through one store and comes back through another, and the two maps are
// compared whole. A PrefValue compares by kind as well as by content, so an integer that came back
// as a text of the same digits would fail.
TEST(PrefsStore, RoundTripKeepsEveryIntegerAndTextExactly) {
    TempDir dir;
    const Values written = {
        {"zero", 0},
        {"minusOne", -1},
        {"max", INT32_MAX},
        {"min", INT32_MIN},
        {"", 7}, // the empty key is a key like any other
        {"emptyText", std::string()},
        {"text", std::string("Fuse Tag")},
        {"quotes", std::string("a \"b\" \\c\\ /d/\n\t\r")},
        {"nul", std::string("a\0b", 3)},
        {"unicode", std::string("ключ 日本語 \xF0\x9F\x92\xA3")},
        {"ключ", std::string("value under a Cyrillic key")},
        {"Case", 1},
        {"case", 2},                                            // keys are case-sensitive
        {"UnlockChestTime", std::string("638000000000000000")}, // digits stay a text
    };
    {
        // This store lives in its own block, so what the second store holds can have come only
        // from the disk.
        PrefsStore store(dir / "prefs.json");
        ASSERT_TRUE(store.load().ok);
        for (const auto& [key, value] : written) {
            store.set(key, value);
        }
        ASSERT_EQ(store.flush(), "");
        EXPECT_FALSE(store.dirty());
    }
    PrefsStore reread(dir / "prefs.json");
    auto result = reread.load();
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(reread.values(), written);
    EXPECT_FALSE(reread.dirty());
    EXPECT_EQ(reread.getInt("min"), INT32_MIN);
    EXPECT_EQ(reread.getString("text"), "Fuse Tag");
    // A read of the other kind finds nothing.
    EXPECT_EQ(reread.getInt("text"), std::nullopt);
    // The stored integer is not turned into digits for getString, just as a text gives getInt
    // nothing. Both return an empty optional, the same answer as for an absent key, so a caller
    // falls back to its default in either case.
    EXPECT_EQ(reread.getString("max"), std::nullopt);
    EXPECT_TRUE(reread.hasKey(""));
    EXPECT_FALSE(reread.hasKey("absent"));
}

// The output is parsed before it is compared, so whitespace and member order may change without
// failing the test; only the structure and the values are fixed here.
TEST(PrefsStore, FileIsAFormatOneObjectOfIntegersAndTexts) {
    PrefsStore store;
    store.set("key", 5);
    store.set("name", std::string("text"));
    auto doc = nlohmann::json::parse(store.serialize());
    EXPECT_EQ(doc, nlohmann::json::parse(R"({"format": 1, "values": {"key": 5, "name": "text"}})"));
    // The JSON library treats 5 and 5.0 as equal, so the comparison above would pass for a float
    // too. The kind needs its own check, because load refuses a value written as 2.0.
    EXPECT_TRUE(doc["values"]["key"].is_number_integer());
}

// The values of "a" and "b" are the two ends of the 32-bit range and must load. One step beyond
// either end is refused, as the table of corrupt files below shows.
TEST(PrefsStore, FileWrittenByHandLoads) {
    TempDir dir;
    writeFile(dir / "prefs.json",
              R"({"format": 1, "values": {"a": 2147483647, "b": -2147483648, "c": "x", "d": 0},
                  "comment": "other top-level members are ignored"})");
    PrefsStore store(dir / "prefs.json");
    auto result = store.load();
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(store.values(), (Values{{"a", INT32_MAX}, {"b", INT32_MIN}, {"c", "x"}, {"d", 0}}));
}

TEST(PrefsStore, MissingFileIsAnEmptyStoreAndNotAnError) {
    TempDir dir;
    // Both the file and its folder are absent, as on a first launch. That is an ordinary start, so
    // load reports success with no error and no kept file.
    PrefsStore store(dir / "nowhere" / "prefs.json");
    auto result = store.load();
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.error, "");
    EXPECT_TRUE(result.keptAs.empty());
    EXPECT_TRUE(store.values().empty());
    EXPECT_FALSE(store.dirty());
}

// Each step starts from a store that a flush has just made clean, so a dirty flag seen afterwards
// can come only from the call under test. Keep the flushes between the steps, or an earlier change
// would hide a missing or an unwanted mark.
TEST(PrefsStore, OnlyRealChangesMarkDirty) {
    PrefsStore store;
    store.set("a", 1);
    EXPECT_TRUE(store.dirty());
    ASSERT_EQ(store.flush(), "");
    EXPECT_FALSE(store.dirty());

    store.set("a", 1);
    EXPECT_FALSE(store.dirty()) << "an equal value";
    store.deleteKey("absent");
    EXPECT_FALSE(store.dirty()) << "deleting an absent key";

    // The value changes kind but not digits: from the integer 1 to the text "1". A comparison by
    // printed form would miss this change and it would not reach the disk.
    store.set("a", std::string("1"));
    EXPECT_TRUE(store.dirty()) << "the same digits as a text are another value";
    ASSERT_EQ(store.flush(), "");
    store.set("a", std::string("1"));
    EXPECT_FALSE(store.dirty());

    store.deleteKey("a");
    EXPECT_TRUE(store.dirty());
    ASSERT_EQ(store.flush(), "");
    // The deletion of "a" has been flushed, so there is nothing left to clear. The same call a few
    // lines further down, with "b" stored, does mark the store dirty.
    store.deleteAll();
    EXPECT_FALSE(store.dirty()) << "clearing an empty store";
    store.set("b", 2);
    ASSERT_EQ(store.flush(), "");
    store.deleteAll();
    EXPECT_TRUE(store.dirty());
    EXPECT_FALSE(store.hasKey("b"));
}

// A store built without a path has no file to read or write, yet load and flush succeed. Code that
// uses a store therefore needs no special case for one that lives in memory only.
TEST(PrefsStore, MemoryStoreFlushOnlyClearsDirty) {
    PrefsStore store;
    EXPECT_FALSE(store.file().has_value());
    EXPECT_TRUE(store.load().ok);
    store.set("a", 1);
    EXPECT_EQ(store.flush(), "");
    EXPECT_FALSE(store.dirty());
    EXPECT_EQ(store.getInt("a"), 1);
}

TEST(PrefsStore, CleanStoreDoesNotWrite) {
    TempDir dir;
    PrefsStore store(dir / "prefs.json");
    ASSERT_TRUE(store.load().ok);
    ASSERT_EQ(store.flush(), "");
    EXPECT_FALSE(fs::exists(dir / "prefs.json")) << "nothing changed, nothing written";
    store.set("a", 1);
    ASSERT_EQ(store.flush(), "");
    // The file is taken away while the store is clean. If the flush after it wrote regardless, the
    // file would come back, which is how the test notices a write that nothing called for.
    fs::remove(dir / "prefs.json");
    ASSERT_EQ(store.flush(), "");
    EXPECT_FALSE(fs::exists(dir / "prefs.json"));
}

TEST(PrefsStore, FlushCreatesMissingDirectories) {
    TempDir dir;
    // Three folder levels are missing at once, so creating just the direct parent would not be
    // enough. Load must accept the missing path first, and only the flush creates it.
    const fs::path file = dir / "a" / "b" / "fusetag" / "prefs.json";
    PrefsStore store(file);
    ASSERT_TRUE(store.load().ok);
    store.set("a", 1);
    ASSERT_EQ(store.flush(), "");
    PrefsStore reread(file);
    ASSERT_TRUE(reread.load().ok);
    EXPECT_EQ(reread.getInt("a"), 1);
    // Only the file itself is left behind: no temporaries.
    EXPECT_EQ(filesStartingWith(file.parent_path(), ""), std::set<std::string>{"prefs.json"});
}

TEST(PrefsStore, FailedFlushReportsWhyAndStaysDirty) {
    TempDir dir;
    // A plain file stands where the directory should be.
    writeFile(dir / "blocker", "not a directory");
    // The parent of this path is a plain file, so nothing can exist below it. Load treats that
    // like a missing file and succeeds; the trouble shows only when flush needs the folder.
    PrefsStore store(dir / "blocker" / "prefs.json");
    ASSERT_TRUE(store.load().ok);
    store.set("a", 1);
    EXPECT_NE(store.flush(), "");
    EXPECT_TRUE(store.dirty());

    // With the obstacle gone the same store is flushed again without another set. This works only
    // because the failed flush left the change pending; had it cleared the dirty flag, the value
    // would be lost without a word.
    fs::remove(dir / "blocker");
    EXPECT_EQ(store.flush(), "") << "the next flush writes what is still pending";
    EXPECT_FALSE(store.dirty());
    PrefsStore reread(dir / "blocker" / "prefs.json");
    ASSERT_TRUE(reread.load().ok);
    EXPECT_EQ(reread.getInt("a"), 1);
}

TEST(PrefsStore, InvalidUtf8TextIsWrittenReplacedInsteadOfFailing) {
    TempDir dir;
    PrefsStore store(dir / "prefs.json");
    // The literal is split because a hex escape takes as many hex digits as follow it, and 'b' is
    // one. Joined up, the escape would swallow the letter instead of ending after FF.
    store.set("bad", std::string("a\xFF"
                                 "b"));
    store.set("good", 1);
    ASSERT_EQ(store.flush(), "");
    PrefsStore reread(dir / "prefs.json");
    ASSERT_TRUE(reread.load().ok);
    // The bad byte comes back as the three bytes EF BF BD, the UTF-8 form of the replacement
    // character U+FFFD. The letters on both sides are kept, and "good" shows that one bad text
    // does not cost the other values.
    EXPECT_EQ(reread.getString("bad"), "a\xEF\xBF\xBD"
                                       "b");
    EXPECT_EQ(reread.getInt("good"), 1);
}

TEST(PrefsStore, AFifoOrAnOversizedFileIsKeptAsideWithoutBlocking) {
    TempDir dir;
    const fs::path file = dir / "prefs.json";
    // Each case plants something at the store's path that load must refuse before reading it as
    // preferences. The reason is a part of the expected error.
    struct Case {
        std::function<void()> plant;
        std::size_t maxBytes;
        const char* reason;
    };
    // The second file is 37 bytes long and is well formed, so the limit of 16 bytes is the only
    // thing that can make load refuse it. The first case keeps the default limit, so it is refused
    // for its kind and not its size.
    const Case cases[] = {
        {[&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, PrefsStore::kDefaultMaxFileBytes,
         "not a regular file"},
        {[&] { writeFile(file, R"({"format": 1, "values": {"a": 12345}})"); }, 16,
         "larger than 16 bytes"},
    };
    for (const Case& c : cases) {
        c.plant();
        PrefsStore store(file);
        store.setMaxFileBytes(c.maxBytes);
        // Opening a FIFO for reading in the ordinary way waits until someone opens it for writing,
        // and nobody does here. A load that did so would hang the test rather than fail it.
        auto result = store.load(); // must come back
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error.find(c.reason), std::string::npos) << result.error;
        EXPECT_TRUE(store.values().empty());
        EXPECT_FALSE(result.keptAs.empty());
        // symlink_status looks at the directory entry itself and opens nothing, so the check is
        // about the name being free again, which the flush below relies on.
        EXPECT_FALSE(fs::exists(fs::symlink_status(file))) << c.reason;
        store.set("b", 2);
        EXPECT_EQ(store.flush(), "");
        // The file just written is removed so that the next case starts with a free name. What was
        // kept aside has another name and stays in the folder.
        fs::remove(file);
    }
}

// The five keys are a byte that UTF-8 does not use, an overlong form, a surrogate, a code point
// above U+10FFFF and a sequence cut short. Set returns the error and stores nothing, so the store
// stays clean. This is stricter than for texts, where bad bytes are accepted and replaced on
// writing.
TEST(PrefsStore, KeysThatAreNotUtf8AreRefused) {
    PrefsStore store;
    for (std::string bad : {"a\xFF", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82"}) {
        EXPECT_NE(store.set(bad, 1).find("not valid UTF-8"), std::string::npos);
        EXPECT_FALSE(store.hasKey(bad));
    }
    EXPECT_FALSE(store.dirty());
    EXPECT_EQ(store.set("caf\xC3\xA9 \xF0\x9F\x8E\xB2", 1), "");
    EXPECT_TRUE(store.dirty());
}

// The cleanup goes by the store's own file name followed by ".tmp-". A kept corrupt file and the
// temporary of another store in the same folder must both survive it, so a looser match would
// destroy data that is not the store's to remove.
TEST(PrefsStore, LoadRemovesTemporariesLeftByADeadWriter) {
    TempDir dir;
    writeFile(dir / "prefs.json.tmp-12345-0", R"({"format": 1, "val)");
    writeFile(dir / "prefs.json.corrupt-20240101T000000", "kept");
    writeFile(dir / "other.json.tmp-1-0", "someone else's");
    PrefsStore store(dir / "prefs.json");
    ASSERT_TRUE(store.load().ok);
    EXPECT_FALSE(fs::exists(dir / "prefs.json.tmp-12345-0"));
    EXPECT_EQ(readFile(dir / "prefs.json.corrupt-20240101T000000"), "kept");
    EXPECT_EQ(readFile(dir / "other.json.tmp-1-0"), "someone else's");
}

TEST(PrefsStore, UnreadableFileIsKeptAsideSoTheNextWriteCannotReplaceIt) {
    TempDir dir;
    fs::create_directories(dir / "prefs.json"); // a directory cannot be read as a file
    // The folder is given a content so that the test can follow it: finding "inside" under the
    // kept name shows the entry was moved whole, not emptied or replaced.
    writeFile(dir / "prefs.json" / "inside", "kept with it");
    PrefsStore store(dir / "prefs.json");
    auto result = store.load();
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("cannot read"), std::string::npos) << result.error;
    ASSERT_FALSE(result.keptAs.empty()) << result.error;
    EXPECT_EQ(readFile(result.keptAs / "inside"), "kept with it");
    EXPECT_TRUE(store.values().empty());
    store.set("a", 1);
    ASSERT_EQ(store.flush(), "");
    PrefsStore reread(dir / "prefs.json");
    ASSERT_TRUE(reread.load().ok);
    EXPECT_EQ(reread.getInt("a"), 1);
}

// One row of the table of unreadable files. The name becomes part of the test's name, so it must
// be unique and made of letters, digits and underscores.
struct CorruptCase {
    const char* name;
    std::string text;
    const char* reason; // a part of the error
};

// Half of a real document, made by the serializer itself so that it follows any change of the
// format. The outer brace is closed only at the very end, so cutting in the middle leaves text
// that cannot parse.
std::string truncatedDocument() {
    PrefsStore store;
    for (int i = 0; i < 20; ++i) {
        store.set("key" + std::to_string(i), i * 1000);
    }
    std::string text = store.serialize();
    return text.substr(0, text.size() / 2);
}

class PrefsCorruptFile : public ::testing::TestWithParam<CorruptCase> {};

// Load must do three things together: report why, move the file to a new name, and leave the store
// empty and clean. The move matters most, since the flush further down writes to the original name
// and would otherwise destroy the only copy of the player's data.
TEST_P(PrefsCorruptFile, IsKeptAsideAndTheStoreStartsEmpty) {
    const CorruptCase& c = GetParam();
    TempDir dir;
    const fs::path file = dir / "prefs.json";
    writeFile(file, c.text);

    PrefsStore store(file);
    // The value is set before load and is expected to be gone after it, together with its dirty
    // mark, even though the load fails.
    store.set("leftover", 1); // load starts from nothing, whatever was there
    auto result = store.load();
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find(c.reason), std::string::npos) << result.error;
    EXPECT_TRUE(store.values().empty());
    EXPECT_FALSE(store.dirty());

    ASSERT_FALSE(result.keptAs.empty()) << result.error;
    // The kept file must be in the same folder as the original, where a rename stays within one
    // file system and where someone looking for the lost preferences will find it.
    EXPECT_EQ(result.keptAs.parent_path(), dir.path());
    EXPECT_TRUE(result.keptAs.filename().string().starts_with("prefs.json.corrupt-"))
        << result.keptAs;
    EXPECT_EQ(readFile(result.keptAs), c.text) << "kept byte for byte";
    EXPECT_FALSE(fs::exists(file));

    // The game goes on from defaults and writes a good file; the kept one stays.
    store.set("a", 1);
    ASSERT_EQ(store.flush(), "");
    EXPECT_EQ(readFile(result.keptAs), c.text);
    PrefsStore reread(file);
    ASSERT_TRUE(reread.load().ok);
    EXPECT_EQ(reread.values(), (Values{{"a", 1}}));
}

// The rows go from text that is not JSON, through a wrong outer shape, to single bad values. One
// bad value condemns the whole file: in "Array" the good "ok" is not loaded either. The limits are
// tested one step outside: 2147483648 is INT32_MAX + 1 and -2147483649 is INT32_MIN - 1. The row
// beyond 64 bits expects just the key in the error, because the JSON library reads so large a
// number as a float and it may be refused for its kind instead of its range.
INSTANTIATE_TEST_SUITE_P(
    Table, PrefsCorruptFile,
    ::testing::Values(
        CorruptCase{"BadJson", "{format: 1, values: {}}", "does not parse"},
        CorruptCase{"Truncated", truncatedDocument(), "does not parse"},
        CorruptCase{"Empty", "", "does not parse"},
        CorruptCase{"BeyondDouble", R"({"format": 1, "values": {"a": 1e999}})", "does not parse"},
        CorruptCase{"DeepArray",
                    R"({"format": 1, "values": {"a": )" + std::string(50000, '[') +
                        std::string(50000, ']') + "}}",
                    "nested deeper than"},
        CorruptCase{"TrailingGarbage", R"({"format": 1, "values": {}} x)", "does not parse"},
        CorruptCase{"NotAnObject", R"([1, 2])", "not a JSON object"},
        CorruptCase{"NoFormat", R"({"values": {"a": 1}})", "format"},
        CorruptCase{"OtherFormat", R"({"format": 2, "values": {"a": 1}})", "format 2"},
        CorruptCase{"FormatAsText", R"({"format": "1", "values": {"a": 1}})", "format"},
        CorruptCase{"NoValues", R"({"format": 1})", "values"},
        CorruptCase{"ValuesNotAnObject", R"({"format": 1, "values": [["a", 1]]})", "values"},
        CorruptCase{"NonIntegerNumber", R"({"format": 1, "values": {"a": 1.5}})", "\"a\""},
        CorruptCase{"IntegerWrittenAsFloat", R"({"format": 1, "values": {"a": 2.0}})",
                    "neither an integer nor a text"},
        CorruptCase{"AboveInt32", R"({"format": 1, "values": {"a": 2147483648}})", "32-bit"},
        CorruptCase{"BelowInt32", R"({"format": 1, "values": {"a": -2147483649}})", "32-bit"},
        CorruptCase{"BeyondInt64", R"({"format": 1, "values": {"a": 99999999999999999999}})",
                    "\"a\""},
        CorruptCase{"Boolean", R"({"format": 1, "values": {"a": true}})",
                    "neither an integer nor a text"},
        CorruptCase{"Null", R"({"format": 1, "values": {"a": null}})",
                    "neither an integer nor a text"},
        CorruptCase{"NestedObject", R"({"format": 1, "values": {"a": {"b": 1}}})",
                    "neither an integer nor a text"},
        CorruptCase{"Array", R"({"format": 1, "values": {"ok": 1, "a": [1]}})",
                    "neither an integer nor a text"},
        CorruptCase{"InvalidUtf8", "{\"format\": 1, \"values\": {\"a\": \"\xFF\"}}",
                    "does not parse"}),
    [](const ::testing::TestParamInfo<CorruptCase>& info) { return info.param.name; });

// The error quotes an excerpt of what it found, so a 3 MB text in the file makes a short
// log line rather than a 3 MB one.
TEST(PrefsStore, AnErrorQuotesAnExcerptOfAHugeFile) {
    const std::string huge(3'000'000, 'k');
    const std::string texts[] = {
        R"({"format": 1, "values": {"a": ")" + huge,                  // unterminated text
        R"({"format": 1, "values": {")" + huge + R"(": true}})",      // a key with a bad value
        R"({"format": 1, "values": {")" + huge + R"(": 2147483648}})" // beyond 32 bits
    };
    // The long run of 'k' reaches the error by three ways: the parser's message, a key with a
    // value of the wrong kind, and a key with a value out of range. Each must shorten it, and
    // "kkk..." proves that the excerpt is there and was cut.
    for (const std::string& text : texts) {
        TempDir dir;
        writeFile(dir / "prefs.json", text);
        PrefsStore store(dir / "prefs.json");
        auto result = store.load();
        EXPECT_FALSE(result.ok);
        EXPECT_LT(result.error.size(), 1000u) << result.error.substr(0, 300);
        EXPECT_NE(result.error.find("kkk..."), std::string::npos) << result.error.substr(0, 300);
        EXPECT_EQ(fs::file_size(result.keptAs), text.size()) << "kept whole";
    }
}

// Gives the time in the form the kept files carry in their names, such as 20240101T000000: 15
// characters and the terminator, well within the buffer. It is in UTC, so the local time zone does
// not matter.
std::string utcStampAt(std::time_t t) {
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%S", &utc);
    return text;
}

TEST(PrefsStore, KeptFilesNeverOverwriteEarlierOnes) {
    TempDir dir;
    const fs::path file = dir / "prefs.json";
    // Files already holding the names this second (and its neighbours) would give.
    std::vector<fs::path> earlier;
    const std::time_t now = std::time(nullptr);
    // Four names are taken, from one second ago to two seconds ahead, because the clock may move
    // on between here and the loads below. A load within that span finds its first choice occupied
    // and has to pick another name.
    for (std::time_t t = now - 1; t <= now + 2; ++t) {
        fs::path name = dir / ("prefs.json.corrupt-" + utcStampAt(t));
        writeFile(name, "earlier " + name.filename().string());
        earlier.push_back(name);
    }

    std::set<fs::path> kept;
    for (int round = 0; round < 3; ++round) {
        const std::string text = "broken " + std::to_string(round);
        writeFile(file, text);
        PrefsStore store(file);
        auto result = store.load();
        ASSERT_FALSE(result.ok);
        ASSERT_FALSE(result.keptAs.empty()) << result.error;
        EXPECT_EQ(readFile(result.keptAs), text);
        // Insert reports false for a path already in the set, so two rounds that were given the
        // same name would fail here. The rounds can easily fall within one second, so the time
        // alone cannot tell them apart.
        EXPECT_TRUE(kept.insert(result.keptAs).second) << "a new name each time";
    }
    for (const fs::path& name : earlier) {
        EXPECT_EQ(readFile(name), "earlier " + name.filename().string());
        EXPECT_FALSE(kept.contains(name));
    }
    // The four planted files and one from each of the three rounds make seven. A smaller number
    // would mean that a file was overwritten or lost.
    EXPECT_EQ(filesStartingWith(dir.path(), "prefs.json.corrupt-").size(), earlier.size() + 3);
}

// ---------------------------------------------------------------- the journal

std::vector<std::string> linesOf(const std::string& text) {
    // Each line keeps its newline, so joined() gives back the same bytes and a test can damage the
    // newline itself. The text is expected to end in a newline, as a journal does once its flushes
    // have returned.
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at + 1));
        at = end + 1;
    }
    return lines;
}

// Puts the lines together without adding separators, so a line whose newline was removed or cut
// off stays that way.
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
    }
    return text;
}

TEST(PrefsJournal, AFrameAppendsItsChangesAndTheFileIsRewrittenOnlyNowAndThen) {
    TempDir dir;
    const fs::path file = dir / "prefs.json";
    PrefsStore store(file);
    // This sets the size the journal may reach before its changes are folded into the file. It is
    // small enough here for 200 frames to pass it, and the same number is the bound checked on the
    // largest journal seen.
    store.setJournalMinBytes(2000);
    ASSERT_TRUE(store.load().ok);
    for (int i = 0; i < 50; ++i) {
        store.set("key" + std::to_string(i), i);
    }
    ASSERT_EQ(store.flush(), "");
    EXPECT_FALSE(fs::exists(store.journalFile())) << "the first write makes the file";
    // This copy is the reference for the rest of the test: as long as the file equals it, changes
    // went only to the journal.
    const std::string firstFile = readFile(file);

    store.set("key7", 700);
    store.deleteKey("key8");
    ASSERT_EQ(store.flush(), "");
    EXPECT_EQ(readFile(file), firstFile) << "a small change leaves the file alone";
    ASSERT_TRUE(fs::exists(store.journalFile()));
    {
        PrefsStore reread(file);
        ASSERT_TRUE(reread.load().ok);
        EXPECT_EQ(reread.getInt("key7"), 700);
        EXPECT_FALSE(reread.hasKey("key8"));
        // There were 50 keys; key7 was changed in place and key8 deleted, which leaves 49. The
        // deletion has to be a record of its own, since the untouched file still holds key8.
        EXPECT_EQ(reread.values().size(), 49u);
    }

    std::uintmax_t largestJournal = 0;
    bool rewritten = false;
    for (int frame = 0; frame < 200; ++frame) {
        // The first 50 frames set most keys to the number they already hold, so those flushes
        // write nothing; only key7 (700 to 7) and key8 (deleted, now 8) change. From frame 50 on
        // each frame is a real change, key0 becoming 50 first, and these fill the journal.
        store.set("key" + std::to_string(frame % 50), frame);
        ASSERT_EQ(store.flush(), "");
        if (fs::exists(store.journalFile())) {
            largestJournal = std::max(largestJournal, fs::file_size(store.journalFile()));
        }
        // Once a rewrite has been seen the flag stays set, and the file is not read again in the
        // later frames.
        rewritten = rewritten || readFile(file) != firstFile;
    }
    EXPECT_TRUE(rewritten) << "the journal was folded into the file";
    EXPECT_LE(largestJournal, 2000u);
    PrefsStore reread(file);
    auto result = reread.load();
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(reread.values(), store.values());
    // The file alone, read as any JSON reader reads it, is still the old format.
    auto doc = nlohmann::json::parse(readFile(file));
    EXPECT_EQ(doc["format"], 1);
    EXPECT_TRUE(doc["values"].is_object());

    // A frame that changes more than the journal may take rewrites the file instead.
    for (int i = 0; i < 300; ++i) {
        // The names and values of these 300 keys alone come to 2780 characters (1990 and 790),
        // more than the 2000 bytes set above. The one flush therefore has to rewrite the file, and
        // the old journal must go with it.
        store.set("many" + std::to_string(i), i);
    }
    ASSERT_EQ(store.flush(), "");
    EXPECT_FALSE(fs::exists(store.journalFile()));
    PrefsStore after(file);
    ASSERT_TRUE(after.load().ok);
    EXPECT_EQ(after.values(), store.values());
}

TEST(PrefsJournal, DeleteAllRewritesTheFile) {
    TempDir dir;
    PrefsStore store(dir / "prefs.json");
    ASSERT_TRUE(store.load().ok);
    store.set("a", 1);
    ASSERT_EQ(store.flush(), "");
    store.set("b", 2);
    ASSERT_EQ(store.flush(), "");
    // Makes sure a journal exists at this point. Without it the check after deleteAll, that the
    // journal is gone, would pass without testing anything.
    ASSERT_TRUE(fs::exists(store.journalFile()));
    // Both "a" in the file and "b" in the journal must disappear. If the old journal were still
    // replayed after the rewrite, "b" would come back beside "c".
    store.deleteAll();
    store.set("c", 3);
    ASSERT_EQ(store.flush(), "");
    EXPECT_FALSE(fs::exists(store.journalFile()));
    PrefsStore reread(dir / "prefs.json");
    ASSERT_TRUE(reread.load().ok);
    EXPECT_EQ(reread.values(), (Values{{"c", 3}}));
}

// A file of generation 1 holding {a: 1}, and its journal: a header and three records,
// setting b, setting c, deleting a.
struct JournalFixture : ::testing::Test {
    // The two paths below are built from this folder, and members are initialized in the order
    // they are declared, so it has to stay first.
    TempDir dir;
    fs::path file = dir / "prefs.json";
    fs::path journal = dir / "prefs.json.journal";
    // The journal's lines with their newlines: [0] is the header, [1] sets b, [2] sets c and [3]
    // deletes a. The damage cases pick their target by these indexes.
    std::vector<std::string> lines;
    // The flush after each change is what gives each change its own record; flushed together, they
    // would not line up with the indexes. The first flush creates the file, so only the other
    // three reach the journal. A failed assertion here keeps the test body from running, so the
    // cases can count on four lines.
    void SetUp() override {
        PrefsStore store(file);
        ASSERT_TRUE(store.load().ok);
        store.set("a", 1);
        ASSERT_EQ(store.flush(), "");
        store.set("b", 2);
        ASSERT_EQ(store.flush(), "");
        store.set("c", std::string("three"));
        ASSERT_EQ(store.flush(), "");
        store.deleteKey("a");
        ASSERT_EQ(store.flush(), "");
        lines = linesOf(readFile(journal));
        ASSERT_EQ(lines.size(), 4u);
    }
};

// One way of damaging the fixture's journal and what must come of it. The function gets its own
// copy of the lines, so it may change them freely. The test calls it a second time to compare the
// kept file, so it must return the same text for the same lines.
struct JournalCase {
    const char* name;
    std::function<std::string(std::vector<std::string>)> damage; // the journal's new text
    Values values;                                               // what loads
    bool keptAside;                                              // with a warning
};

// JournalFixture is already a gtest Test, so the parameter comes from WithParamInterface.
// TestWithParam would bring in a second Test base class.
class PrefsJournalDamage : public JournalFixture,
                           public ::testing::WithParamInterface<JournalCase> {};

// Each case is loaded twice. The first load must salvage the records before the damage and, where
// the case says so, keep the damaged journal under another name with a warning that gives that
// name. The second load must be free of warnings, which shows that the first one left no damage in
// place for new records to be appended after.
TEST_P(PrefsJournalDamage, ReplaysTheGoodBeginningAndLeavesNothingToAppendAfter) {
    const JournalCase& c = GetParam();
    writeFile(journal, c.damage(lines));
    {
        PrefsStore store(file);
        auto result = store.load();
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(store.values(), c.values);
        EXPECT_EQ(result.warning.empty(), !c.keptAside) << result.warning;
        const auto kept = filesStartingWith(dir.path(), "prefs.json.journal.corrupt-");
        ASSERT_EQ(kept.size(), c.keptAside ? 1u : 0u);
        if (c.keptAside) {
            EXPECT_EQ(readFile(dir / *kept.begin()), c.damage(lines)) << "kept byte for byte";
            EXPECT_NE(result.warning.find(kept.begin()->c_str()), std::string::npos)
                << result.warning;
        }
        // The salvaged records need no flush by the caller: load itself has made sure they are
        // stored. Otherwise a launch that changes nothing would leave them at risk.
        EXPECT_FALSE(store.dirty()) << "what was good is in the file already";
        // Whatever was wrong is behind us: the next change is appended and read back.
        store.set("d", 4);
        ASSERT_EQ(store.flush(), "");
    }
    PrefsStore reread(file);
    auto result = reread.load();
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.warning, "");
    // The second load must find the salvaged values plus the one change made after the damage. A
    // record appended behind a broken one would be missing here, because replay stops at the first
    // bad record.
    Values expected = c.values;
    expected["d"] = 4;
    EXPECT_EQ(reread.values(), expected);
}

// Changes the character at the given place for certain, even if it is an 'x' already. The length
// stays the same, so the record fails on its content and not on its size. The index must lie
// inside the line and before its newline.
std::string flipped(std::string line, std::size_t at) {
    line[at] = line[at] == 'x' ? 'y' : 'x';
    return line;
}

// These are the states after zero, three, two and one of the journal's records, in the order
// declared. Deleting "a" is the last record, so "a" is missing only from kAll.
const Values kFileOnly{{"a", 1}};
const Values kAll{{"b", 2}, {"c", "three"}};
const Values kFirstTwo{{"a", 1}, {"b", 2}, {"c", "three"}};
const Values kFirstOne{{"a", 1}, {"b", 2}};

// The rows draw the line between a crash and other damage. A write cut off by a crash can spoil
// only the end: a bad last record, trailing zeros, an unfinished header or an empty journal are
// dropped without a warning. A bad record with others after it, two bad records, or a complete
// first line that is no valid header cannot come about that way, so the journal is kept aside and
// a warning given.
INSTANTIATE_TEST_SUITE_P(
    Table, PrefsJournalDamage,
    ::testing::Values(
        JournalCase{"Whole", [](auto l) { return joined(l); }, kAll, false},
        JournalCase{"LastRecordCutShort",
                    [](auto l) {
                        // Takes off the newline and the three characters before it, as if the
                        // write had stopped partway. The deletion of "a" is then not applied, and
                        // "a" is still there.
                        l[3].resize(l[3].size() - 4);
                        return joined(l);
                    },
                    kFirstTwo, false},
        JournalCase{"LastRecordWithoutItsNewline",
                    [](auto l) {
                        // Only the newline is missing and the rest of the record is whole. It is
                        // dropped all the same, since the newline is what marks a record as
                        // finished.
                        l[3].pop_back();
                        return joined(l);
                    },
                    kFirstTwo, false},
        JournalCase{"LastRecordFailsItsCheck",
                    [](auto l) {
                        // The fourth character from the end lies inside the record, three places
                        // before the newline. The line still looks complete, so only the record's
                        // check can reveal the damage.
                        l[3] = flipped(l[3], l[3].size() - 4);
                        return joined(l);
                    },
                    kFirstTwo, false},
        JournalCase{"ZerosAfterTheLastRecord",
                    [](auto l) { return joined(l) + std::string(300, '\0'); }, kAll, false},
        JournalCase{"HeaderCutShort", [](auto l) { return l[0].substr(0, 10); }, kFileOnly, false},
        JournalCase{"Empty", [](auto) { return std::string(); }, kFileOnly, false},
        JournalCase{"BadRecordBeforeGoodOnes",
                    [](auto l) {
                        // The first record is spoiled and the two after it are good, yet neither
                        // is applied. Later changes may build on the lost one, so replay stops
                        // there and only the file's {a: 1} remains.
                        l[1] = flipped(l[1], 12);
                        return joined(l);
                    },
                    kFileOnly, true},
        // More than the one record a crash cuts short: kept aside, not silently removed.
        JournalCase{"LastTwoRecordsFailTheirCheck",
                    [](auto l) {
                        l[2] = flipped(l[2], 12);
                        l[3] = flipped(l[3], 12);
                        return joined(l);
                    },
                    kFirstOne, true},
        JournalCase{"EveryLineEndConverted",
                    [](auto l) {
                        for (auto& line : l) {
                            // The carriage return goes in just before the newline, as a text
                            // editor or a transfer might do it. The header is changed as well, so
                            // not one record is accepted.
                            line.insert(line.size() - 1, "\r");
                        }
                        return joined(l);
                    },
                    kFileOnly, true},
        JournalCase{"Garbage", [](auto) { return std::string("not\na journal\nat all\n"); },
                    kFileOnly, true},
        JournalCase{"OneLineOfGarbage", [](auto) { return std::string("garbage\n"); }, kFileOnly,
                    true}),
    [](const ::testing::TestParamInfo<JournalCase>& info) { return info.param.name; });

// File and journal each belong to a generation, and a journal is replayed only onto the file of
// its own. The test pairs them wrongly in both directions: an older journal holds changes the file
// already covers and is removed without a warning, while a newer one holds changes that cannot be
// applied to this file and is kept.
TEST_F(JournalFixture, AJournalLeftBeforeARewriteIsIgnoredAndOneOfANewerFileKeptAside) {
    const std::string oldFile = readFile(file);
    const std::string oldJournal = joined(lines);
    {
        PrefsStore store(file);
        ASSERT_TRUE(store.load().ok);
        // Clearing the store forces a rewrite, which is the simplest way to reach the next
        // generation. The values used from here on are "e" and "f", so a record of the old journal
        // (a, b or c) would show at once.
        store.deleteAll(); // rewrites: generation 2
        store.set("e", 5);
        ASSERT_EQ(store.flush(), "");
        store.set("f", 6); // a journal of generation 2
        ASSERT_EQ(store.flush(), "");
    }
    const std::string newFile = readFile(file);
    const std::string newJournal = readFile(journal);

    // A crash between the rename and the journal's removal leaves the old journal.
    writeFile(journal, oldJournal);
    {
        PrefsStore store(file);
        auto result = store.load();
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(result.warning, "");
        EXPECT_EQ(store.values(), (Values{{"e", 5}})) << "none of its older changes";
        // The old journal must be gone after the load, not just skipped, so that new changes are
        // not appended to it.
        EXPECT_FALSE(fs::exists(journal));
    }

    // The file put back from an old copy: the journal is not its own.
    writeFile(file, oldFile);
    writeFile(journal, newJournal);
    PrefsStore store(file);
    auto result = store.load();
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_NE(result.warning.find("newer"), std::string::npos) << result.warning;
    // The file's own value loads, and neither "e" nor "f" is taken from the foreign journal. Load
    // still counts as a success, because the file itself is good; the journal is reported only by
    // the warning.
    EXPECT_EQ(store.values(), kFileOnly);
    auto kept = filesStartingWith(dir.path(), "prefs.json.journal.corrupt-");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(readFile(dir / *kept.begin()), newJournal);
}

// The journal holds changes to the file and not a full state. Replayed onto nothing it would give
// b and c as if they were the whole set, so it is moved aside with the file it belongs to, and its
// bytes are kept.
TEST_F(JournalFixture, AnUnreadableFileIsKeptAsideWithItsJournal) {
    writeFile(file, "{ broken");
    const std::string journalText = readFile(journal);
    PrefsStore store(file);
    auto result = store.load();
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(store.values().empty()) << "its journal alone is not replayed";
    EXPECT_FALSE(fs::exists(journal));
    auto kept = filesStartingWith(dir.path(), "prefs.json.journal.corrupt-");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(readFile(dir / *kept.begin()), journalText);
}

TEST_F(JournalFixture, AJournalThatIsNotARegularFileIsKeptAside) {
    fs::remove(journal);
    // A FIFO takes the journal's place, and a load that opened it in the ordinary way would wait
    // without end.
    ASSERT_EQ(::mkfifo(journal.c_str(), 0600), 0);
    PrefsStore store(file);
    auto result = store.load(); // must come back
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_NE(result.warning.find("not a regular file"), std::string::npos) << result.warning;
    EXPECT_EQ(store.values(), kFileOnly);
    // With the FIFO out of the way the store can be written again. A flush that still tried to
    // append to it would fail or hang here.
    store.set("b", 2);
    EXPECT_EQ(store.flush(), "");
}

} // namespace
