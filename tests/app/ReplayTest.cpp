// Recording a game and playing it back: the replay gives the recorded trace event for
// event, headless or from the window, says where it parts from a recording, and refuses a
// file it cannot trust.
#include "tests/content/LoopbackServer.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const std::string fusetag = std::string(FUSETAG_BINARY_DIR) + "/app/fusetag";

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<json> jsonLines(const fs::path& file) {
    std::vector<json> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        out.push_back(json::parse(line));
    return out;
}

// The trace as a replay must give it again: from the first scene on (the platform's own
// set-up lines, such as a missing audio device, come before it), without real time.
std::vector<json> gameTrace(const fs::path& file) {
    std::vector<json> out;
    for (json e : jsonLines(file)) {
        if (out.empty() && e["e"] != "scene")
            continue;
        e.erase("rt");
        out.push_back(std::move(e));
    }
    return out;
}

class ReplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("fusetag-replay-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs `command` through the shell with its output in out.txt; the exit code.
    int shell(const std::string& command) {
        const std::string cmd = command + " > " + (dir / "out.txt").string() + " 2>&1";
        const int rc = std::system(cmd.c_str());
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }
    std::string output() { return readAll(dir / "out.txt"); }

    // Plays `recording` back, with a home of its own for the preference folder it must
    // leave alone.
    int replay(const fs::path& recording) {
        return shell("XDG_DATA_HOME=" + (dir / "home").string() + " " + fusetag +
                     " --headless --replay " + recording.string() + " --trace " +
                     (dir / "replayed.jsonl").string());
    }

    // Records a headless session played by the bot, with a script adding keys and the
    // stick on top: the whole of it goes through every scene (consent, menu, tutorial,
    // match, run); its first seconds hold the menu's video.
    void recordSession(int seconds = 400) {
        std::ofstream(dir / "script.json") << R"([
            {"at": 20, "joystick": [0.6, 1], "for": 2},
            {"at": 24, "key": "LeftArrow", "for": 0.5},
            {"at": 90, "keyDown": "LeftShift"}, {"at": 92, "keyUp": "LeftShift"}])";
        ASSERT_EQ(shell(fusetag + " --headless --autoplay --ads ready --seconds " +
                        std::to_string(seconds) + " --prefs-dir " + (dir / "prefs").string() +
                        " --input " + (dir / "script.json").string() + " --record " +
                        (dir / "game.rec").string() + " --trace " +
                        (dir / "recorded.jsonl").string()),
                  0)
            << output();
    }

    // The recording's lines, to change and write back as `name`.
    std::vector<json> recordingLines() { return jsonLines(dir / "game.rec"); }
    fs::path writeLines(const std::vector<json>& lines, const std::string& name) {
        std::ofstream out(dir / name);
        for (const json& l : lines)
            out << l.dump() << "\n";
        return dir / name;
    }

    fs::path dir;
};

TEST_F(ReplayTest, AScriptedSessionThroughEverySceneReplaysToTheSameTrace) {
    recordSession();
    const auto recorded = gameTrace(dir / "recorded.jsonl");
    std::set<std::string> scenes;
    for (const json& e : recorded)
        if (e["e"] == "scene")
            scenes.insert(e["name"].get<std::string>());
    EXPECT_EQ(scenes,
              (std::set<std::string>{"splash", "start", "menu", "tutorial", "match", "run"}));
    // The script's input is in the recording, the bot's is not: the bot plays again.
    EXPECT_NE(readAll(dir / "game.rec").find(R"("k":"stick")"), std::string::npos);

    ASSERT_EQ(replay(dir / "game.rec"), 0) << output();
    EXPECT_EQ(gameTrace(dir / "replayed.jsonl"), recorded);
    // The replay keeps its preferences to itself.
    EXPECT_FALSE(fs::exists(dir / "home" / "fusetag" / "prefs.json"));
}

TEST_F(ReplayTest, ADivergingReplayNamesTheFrameAndTheEvent) {
    recordSession(10);
    auto lines = recordingLines();
    // The recorded service said a video was ready; now it says it was not.
    long frame = -1;
    for (json& l : lines) {
        if (!l.contains("ad"))
            continue;
        for (json& d : l["ad"])
            if (d.contains("ready") && d["v"] == true) {
                d["v"] = false;
                frame = l["f"].get<long>();
                break;
            }
        if (frame >= 0)
            break;
    }
    ASSERT_GE(frame, 0) << "the session asked for no ready ad";
    EXPECT_EQ(replay(writeLines(lines, "changed.rec")), 1);
    const std::string out = output();
    EXPECT_NE(out.find("diverged at frame " + std::to_string(frame) + ", event "),
              std::string::npos)
        << out;
    EXPECT_NE(out.find(R"("e":"ad")"), std::string::npos) << out;
    EXPECT_EQ(out.find("diverged"), out.rfind("diverged")) << "one message: " << out;
}

TEST_F(ReplayTest, BrokenTruncatedAndNewerRecordingsAreUsageErrors) {
    ASSERT_EQ(shell(fusetag + " --headless --scene start --seconds 1 --prefs-dir " +
                    (dir / "prefs").string() + " --record " + (dir / "game.rec").string()),
              0)
        << output();
    const auto lines = recordingLines();
    const std::string text = readAll(dir / "game.rec");
    auto withHeader = [&](const char* key, json value) {
        auto copy = lines;
        copy[0][key] = std::move(value);
        return copy;
    };
    auto without = [&](std::size_t count) {
        return std::vector<json>(lines.begin(), lines.end() - std::ptrdiff_t(count));
    };
    auto brokenLine = lines;
    brokenLine[3]["in"] = {{{"k", "teleport"}}};
    auto longKind = lines;
    longKind[3]["in"] = {{{"k", std::string(1'000'000, 'x')}}};
    auto withOption = [&](const char* key, json value) {
        auto copy = lines;
        copy[0]["options"][key] = std::move(value);
        return copy;
    };
    struct Case {
        std::string name, contents, says;
    };
    auto dump = [&](const std::vector<json>& l) {
        std::string s;
        for (const json& j : l)
            s += j.dump() + "\n";
        return s;
    };
    const std::vector<Case> cases = {
        {"newer version", dump(withHeader("version", 3)), "version 3"},
        // A field of the wrong type is named, never an abort.
        {"format not text", "{\"format\":1}\n{\"f\":0}\n", "\"format\""},
        {"frames not text", dump(withHeader("frames", 3)), "/frames"},
        {"autoplay not true or false", dump(withOption("autoplay", "yes")), "/options/autoplay"},
        {"ads not text", dump(withOption("ads", 1)), "/options/ads"},
        {"a download's number", dump([&] {
             auto copy = lines;
             copy[2]["dl"] = {-1};
             return copy;
         }()),
         "/dl/0"},
        {"a long unknown input event", dump(longKind), "xxx..."},
        {"a long line that is not JSON",
         text.substr(0, text.find('\n') + 1) + "[\"" + std::string(1'000'000, 'y') + "\n",
         "line 2"},
        {"not a recording", "{\"e\": \"scene\"}\n", "not a fusetag recording"},
        {"not JSON", text.substr(0, text.find('\n') + 1) + "{\"f\": 1,\n", "line 2"},
        {"unknown input event", dump(brokenLine), "teleport"},
        {"a frame missing", dump({lines[0], lines[1], lines[3]}), "expects frame 1"},
        {"truncated", dump(without(2)) + text.substr(0, 5), "truncated"},
        {"empty", "", "empty"},
    };
    for (const Case& c : cases) {
        std::ofstream(dir / "bad.rec", std::ios::binary) << c.contents;
        EXPECT_EQ(replay(dir / "bad.rec"), 2) << c.name << ": " << output().substr(0, 2000);
        EXPECT_NE(output().find(c.says), std::string::npos)
            << c.name << ": " << output().substr(0, 2000);
        // What the file holds is quoted, and cut.
        EXPECT_LT(output().size(), 2000u) << c.name;
    }
    // A device would be read without end, a fifo would block for ever (hence the timeout
    // on the fault this guards against).
    ASSERT_EQ(::mkfifo((dir / "fifo.rec").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir / "zero.rec");
    for (const char* name : {"fifo.rec", "zero.rec", "."}) {
        EXPECT_EQ(shell("XDG_DATA_HOME=" + (dir / "home").string() + " timeout 20 " + fusetag +
                        " --headless --replay " + (dir / name).string()),
                  2)
            << name << ": " << output().substr(0, 2000);
        EXPECT_NE(output().find("not a regular file"), std::string::npos) << name << output();
    }
    // What a replay takes from its recording cannot be given as well.
    EXPECT_EQ(shell(fusetag + " --headless --replay " + (dir / "game.rec").string() + " --seed 3"),
              2);
}

// After the first launch the store's changes live in its journal: the recording holds the
// preferences as the store loaded them, file and journal.
TEST_F(ReplayTest, AGameRecordedOnAStoreWithAJournalReplays) {
    ASSERT_EQ(shell(fusetag + " --headless --autoplay --seconds 10 --prefs-dir " +
                    (dir / "prefs").string()),
              0)
        << output();
    ASSERT_TRUE(fs::exists(dir / "prefs" / "prefs.json.journal"));
    ASSERT_EQ(shell(fusetag + " --headless --autoplay --seconds 30 --prefs-dir " +
                    (dir / "prefs").string() + " --record " + (dir / "game.rec").string() +
                    " --trace " + (dir / "recorded.jsonl").string()),
              0)
        << output();
    ASSERT_EQ(replay(dir / "game.rec"), 0) << output();
    EXPECT_EQ(gameTrace(dir / "replayed.jsonl"), gameTrace(dir / "recorded.jsonl"));
}

// A recording of the first format has no download lines: its downloads land in the first
// frame after their start, as they did when it was made.
TEST_F(ReplayTest, AVersionOneRecordingStillPlays) {
    recordSession(10);
    auto lines = recordingLines();
    ASSERT_EQ(lines[0]["version"], 2);
    lines[0]["version"] = 1;
    bool downloads = false;
    for (json& l : lines) {
        downloads = downloads || l.contains("dl");
        l.erase("dl");
        l.erase("dp");
    }
    EXPECT_TRUE(downloads) << "the session downloaded nothing";
    ASSERT_EQ(replay(writeLines(lines, "old.rec")), 0) << output();
    EXPECT_EQ(gameTrace(dir / "replayed.jsonl"), gameTrace(dir / "recorded.jsonl"));
}

// The store refuses a file that is not its own (here through a link); so does the recording.
TEST_F(ReplayTest, ARecordingHoldsOnlyThePreferencesTheStoreAccepted) {
    fs::create_directories(dir / "prefs");
    std::ofstream(dir / "secret.txt") << "root:x:0:0:secret-line\n";
    fs::create_symlink(dir / "secret.txt", dir / "prefs" / "prefs.json");
    ASSERT_EQ(shell(fusetag + " --headless --scene start --seconds 1 --prefs-dir " +
                    (dir / "prefs").string() + " --record " + (dir / "game.rec").string()),
              0)
        << output();
    const json header = recordingLines().at(0);
    EXPECT_TRUE(header["prefs"].is_null()) << header["prefs"].dump();
    EXPECT_EQ(readAll(dir / "game.rec").find("secret-line"), std::string::npos);
    ASSERT_EQ(replay(dir / "game.rec"), 0) << output();
}

// A replay that was killed leaves its preference folder; the next replay takes it away,
// and leaves those of replays still running.
TEST_F(ReplayTest, AReplaySweepsThePreferenceFoldersOfDeadReplays) {
    ASSERT_EQ(shell(fusetag + " --headless --scene start --seconds 1 --prefs-dir " +
                    (dir / "prefs").string() + " --record " + (dir / "game.rec").string()),
              0)
        << output();
    // A process that has ended, and so a pid no replay holds now.
    ASSERT_EQ(shell("sh -c 'echo $$'"), 0);
    const std::string dead = output().substr(0, output().find('\n'));
    const fs::path tmp = fs::temp_directory_path();
    const fs::path stale = tmp / ("fusetag-replay." + dead + ".Ab12Cd");
    const fs::path live = tmp / ("fusetag-replay." + std::to_string(::getpid()) + ".Ab12Cd");
    fs::create_directories(stale);
    std::ofstream(stale / "prefs.json") << "{}";
    fs::create_directories(live);
    ASSERT_EQ(replay(dir / "game.rec"), 0) << output();
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(live));
    fs::remove_all(live);
}

TEST_F(ReplayTest, ARecordingThatCannotBeWrittenIsSaidAndTheGameGoesOn) {
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full to fill";
    EXPECT_EQ(shell(fusetag + " --headless --scene start --seconds 1 --prefs-dir " +
                    (dir / "prefs").string() + " --record /dev/full --trace " +
                    (dir / "t.jsonl").string()),
              1);
    EXPECT_NE(output().find("the recording is incomplete"), std::string::npos) << output();
    bool said = false;
    for (const json& e : jsonLines(dir / "t.jsonl"))
        said = said ||
               (e["e"] == "log" && e["level"] == "error" &&
                e["text"].get<std::string>().find("could not be written") != std::string::npos);
    EXPECT_TRUE(said) << "the game's log says it, and the game goes on";
}

TEST_F(ReplayTest, AWindowRecordingReplaysHeadlessToTheSameTrace) {
    if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run is missing (scripts/install-deps installs xvfb): no window "
                        "to record in";
    ASSERT_EQ(std::system("command -v xdotool > /dev/null 2>&1"), 0)
        << "xdotool is missing: scripts/install-deps installs it";
    // A person at the window: a drag, key presses, another drag while the bot plays and
    // its video is closed early.
    const std::string session = dir.string() + "/session.sh";
    std::ofstream(session) << "F=" << fusetag << "\n"
                           << "cd " << dir.string() << "\n"
                           << R"(
rm -rf prefs game.rec recorded.jsonl
# The GL driver and the desktop bus keep allocations to the end of the process; not ours.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
$F --autoplay --ads close-early --seconds 90 --prefs-dir prefs --record game.rec \
   --trace recorded.jsonl > game.txt 2>&1 &
game=$!
for i in $(seq 100); do
  w=$(xdotool search --name "Fuse Tag" 2>/dev/null | head -1); [ -n "$w" ] && break; sleep 0.1
done
[ -n "$w" ] || { echo "no window"; kill $game; exit 3; }
sleep 0.5
xdotool mousemove --window $w 270 700 mousedown 1 mousemove --window $w 300 650 \
  mousemove --window $w 330 600 mouseup 1
xdotool key --window $w Right Up space
sleep 3
xdotool keydown Left; sleep 0.3; xdotool keyup Left
xdotool mousemove --window $w 100 900 mousedown 1; sleep 0.2
xdotool mousemove --window $w 150 850; sleep 0.2; xdotool mouseup 1
# A loaded machine plays fewer frames a second: stop once the video has been closed early
# rather than after a fixed time (SDL turns the signal into a quit, which is recorded).
for i in $(seq 800); do
  grep -q '"event":"closed","kind":"rewardedVideo"' game.rec 2>/dev/null && break; sleep 0.1
done
sleep 0.5
kill -TERM $game 2>/dev/null
wait $game
)";
    // xvfb-run -a can lose a race for a display number to a run started beside it.
    int rc = -1;
    for (int attempt = 0; attempt < 3 && rc != 0; ++attempt)
        rc = shell("xvfb-run -a -s '-screen 0 800x1100x24' sh " + session);
    ASSERT_EQ(rc, 0) << output() << readAll(dir / "game.txt");
    const std::string rec = readAll(dir / "game.rec");
    ASSERT_NE(rec.find(R"("frames":"measured")"), std::string::npos) << "not a window run";
    for (const char* kind : {"mouseDown", "mouseMove", "mouseUp", "keyDown", "keyUp"})
        EXPECT_NE(rec.find(std::string("\"k\":\"") + kind + "\""), std::string::npos) << kind;
    const auto recorded = gameTrace(dir / "recorded.jsonl");
    bool shown = false, closedEarly = false;
    for (const json& e : recorded) {
        if (e["e"] != "ad" || e["arg"] != "rewardedVideo")
            continue;
        shown = shown || e["op"] == "shown";
        EXPECT_NE(e["op"], "finished") << "close-early: no video is watched to the end";
        closedEarly = closedEarly || (shown && e["op"] == "closed");
    }
    EXPECT_TRUE(closedEarly) << "no video was shown and closed early";

    ASSERT_EQ(replay(dir / "game.rec"), 0) << output();
    EXPECT_EQ(gameTrace(dir / "replayed.jsonl"), recorded);
}

// A window recording never waits for a download: a server that stalls holds no frame. The
// frame in which the download landed is recorded, and the replay delivers it there.
TEST_F(ReplayTest, AWindowRecordingDoesNotWaitForADownloadAndItsReplayDeliversItWhereItLanded) {
    if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run is missing (scripts/install-deps installs xvfb): no window "
                        "to record in";
    fusetag_test::LoopbackServer server;
    // Headers, then 3 s of nothing, then the connection closes: a failed download.
    server.route("/stalled.json", {fusetag_test::Answer::Slow, std::string(1000, ' ')});
    const json bundles = json::array({{{"bundleName", "Stalled"},
                                       {"url", server.url("/stalled.json")},
                                       {"objectNames", json::array()}}});
    const std::string set =
        "'Splash:loading.LoadAssetBundles.assetBundleData=" + bundles.dump() + "'";
    int rc = -1;
    for (int attempt = 0; attempt < 3 && rc != 0; ++attempt)
        rc = shell("cd " + dir.string() +
                   " && rm -rf prefs game.rec && "
                   "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" "
                   "xvfb-run -a -s '-screen 0 800x1100x24' " +
                   fusetag + " --seconds 6 --prefs-dir prefs --record game.rec --trace " +
                   "recorded.jsonl --set " + set);
    ASSERT_EQ(rc, 0) << output();
    const auto lines = recordingLines();
    ASSERT_EQ(lines[0]["frames"], "measured") << "not a window run";
    long started = -1, landed = -1;
    for (const json& e : jsonLines(dir / "recorded.jsonl"))
        if (started < 0 && e["e"] == "log" && e["text"] == "Dowloading Started")
            started = e["f"].get<long>();
    for (const json& l : lines)
        if (l.contains("dl"))
            landed = l["f"].get<long>();
    ASSERT_GE(started, 0);
    // A wait would land it in the frame after its start, however long that frame took;
    // frame times themselves say nothing on a loaded machine.
    ASSERT_GT(landed, started + 1) << "the download was waited for";
    EXPECT_EQ(server.requests("/stalled.json"), 1);

    ASSERT_EQ(replay(dir / "game.rec"), 0) << output();
    EXPECT_EQ(gameTrace(dir / "replayed.jsonl"), gameTrace(dir / "recorded.jsonl"));
}

// A link opened in the window where the system has no opener: the replay, which opens no
// link, takes the same path (the opener's failure is logged in both).
TEST_F(ReplayTest, AWindowRecordingKeepsWhetherTheOpenerStartedForEachLink) {
    if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run is missing (scripts/install-deps installs xvfb): no window "
                        "to record in";
    // The popup's answer comes well after the menu can have opened it: on a busy machine the
    // menu's first frame can end past 3 s, and a press on a popup still opening misses.
    std::ofstream(dir / "link.json") << R"([
        {"at": 0.5, "press": "Canvas/ConsentPopup/Panel/BtnAccept", "within": 10},
        {"at": 2, "press": "Canvas/BtnPrivacy", "within": 20},
        {"at": 6, "press": "Canvas/PopupPrivacy/Panel/BtnYes", "within": 10}])";
    // Real seconds: the popup slides in as it opens, and a press on it before it is in
    // place misses its button; a sanitizer build on a busy machine takes seconds to get there.
    int rc = -1;
    for (int attempt = 0; attempt < 3 && rc != 0; ++attempt)
        rc = shell("cd " + dir.string() +
                   " && rm -rf prefs game.rec && "
                   "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" "
                   "xvfb-run -a -s '-screen 0 800x1100x24' env PATH=" +
                   (dir / "no-opener").string() + " " + fusetag +
                   " --scene start --seconds 15 --prefs-dir prefs --input link.json --record "
                   "game.rec --trace recorded.jsonl");
    ASSERT_EQ(rc, 0) << output();
    bool url = false, failed = false;
    for (const json& e : gameTrace(dir / "recorded.jsonl")) {
        url = url || e["e"] == "url";
        failed = failed || (e["e"] == "log" &&
                            e["text"].get<std::string>().find("Could not start xdg-open") == 0);
    }
    ASSERT_TRUE(url) << "no link was opened";
    EXPECT_TRUE(failed) << "the opener started";
    EXPECT_NE(readAll(dir / "game.rec").find(R"("url":[false])"), std::string::npos);

    ASSERT_EQ(replay(dir / "game.rec"), 0) << output();
    EXPECT_EQ(gameTrace(dir / "replayed.jsonl"), gameTrace(dir / "recorded.jsonl"));
}

} // namespace
