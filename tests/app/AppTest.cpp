// The executable, run as a person or a script would: headless runs, traces, preferences.
#include <algorithm>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs the built executable through a shell and judges it from outside, by its exit code, its
// printed output and the files it leaves behind. The helpers share one folder per test: run writes
// the captured output there, and output and trace read from it afterwards. Since a new run
// overwrites the captured output, output must be called before the next run. trace reads a fixed
// file name, so a test that wants events has to pass --trace with that same path.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep tests that run side by side in separate processes out
        // of each other's folders.
        dir = fs::temp_directory_path() /
              ("fusetag-app-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a folder left by a run that was killed could otherwise lend
        // its files to this test.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    // Also runs after a failed ASSERT. remove_all deletes a symbolic link itself and does not
    // follow it, which matters for the link to /dev/zero made below.
    void TearDown() override { fs::remove_all(dir); }

    // Runs fusetag with `args` (headless, own prefs folder unless `args` names one);
    // returns the exit code.
    int run(const std::string& args) {
        // The default folder lies inside dir, so successive runs in one test share their
        // preferences, and a test can prepare prefs.json there before the first run.
        std::string prefs = args.find("--prefs-dir") == std::string::npos
                                ? " --prefs-dir " + (dir / "prefs").string()
                                : std::string();
        // A run that would wait for ever (a fifo read) fails rather than hangs.
        std::string cmd = "timeout 60 " + std::string(FUSETAG_BINARY_DIR) +
                          "/app/fusetag --headless" + prefs + " " + args + " > " +
                          (dir / "out.txt").string() + " 2>&1";
        // The command goes through the shell, so arguments with spaces, brackets or quotes must
        // bring their own quoting. The result is a wait status, not yet an exit code.
        int rc = std::system(cmd.c_str());
        // When the time limit strikes, timeout itself exits with 124, which none of the tests
        // expects.
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }
    // Standard output and error together, as the latest run left them.
    std::string output() {
        std::ifstream in(dir / "out.txt");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // One JSON object per line. A missing file gives an empty list, while a malformed line throws.
    std::vector<nlohmann::json> trace() {
        std::vector<nlohmann::json> events;
        std::ifstream in(dir / "t.jsonl");
        for (std::string line; std::getline(in, line);)
            events.push_back(nlohmann::json::parse(line));
        return events;
    }
    fs::path dir;
};

TEST_F(AppTest, HeadlessRunWritesATraceAndExitsCleanly) {
    ASSERT_EQ(run("--scene start --seconds 2 --trace " + (dir / "t.jsonl").string()), 0)
        << output();
    auto events = trace();
    // ASSERT, because front and back below are undefined on an empty vector.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front()["e"], "scene");
    EXPECT_EQ(events.front()["name"], "start");
    EXPECT_EQ(events.front()["index"], 0);
    for (const auto& e : events)
        for (const char* key : {"t", "rt", "f", "e"})
            EXPECT_TRUE(e.contains(key)) << e.dump();
    // Two seconds come to at most 120 frames, at 60 frames a second.
    EXPECT_LE(events.back()["f"].get<int>(), 120);
}

TEST_F(AppTest, PresetPreferencesAreStoredAsIntegersOrText) {
    // --pref stores a value that reads as an integer as a number and other text as text, while
    // --pref-text keeps even 5 as the string "5".
    ASSERT_EQ(run("--scene start --frames 2 --pref tutorial=1 --pref name=abc --pref-text n=5"), 0)
        << output();
    std::ifstream in(dir / "prefs" / "prefs.json");
    auto prefs = nlohmann::json::parse(in);
    EXPECT_EQ(prefs["values"]["tutorial"], 1);
    EXPECT_EQ(prefs["values"]["name"], "abc");
    EXPECT_EQ(prefs["values"]["n"], "5");
}

TEST_F(AppTest, CorruptPreferenceFileIsKeptAsideAndTheGameRuns) {
    fs::create_directories(dir / "prefs");
    // The text breaks off in the middle of a value. The temporary stream is closed at the end of
    // this statement, so the file is complete on disk before the game starts.
    std::ofstream(dir / "prefs" / "prefs.json") << "{\"format\": 1, \"values\": {\"sfx\": ";
    ASSERT_EQ(run("--scene start --frames 5 --pref sfx=1"), 0) << output();
    EXPECT_NE(output().find("could not be read"), std::string::npos) << output();
    int kept = 0;
    // The damaged file must survive under a name containing "corrupt", exactly once.
    for (const auto& entry : fs::directory_iterator(dir / "prefs"))
        kept += entry.path().filename().string().find("corrupt") != std::string::npos;
    EXPECT_EQ(kept, 1);
    // A fresh, readable file has taken the old one's place and holds the preset.
    std::ifstream in(dir / "prefs" / "prefs.json");
    EXPECT_EQ(nlohmann::json::parse(in)["values"]["sfx"], 1);
}

TEST_F(AppTest, UnknownStartSceneFailsWithAClearMessage) {
    // A scene that does not exist exits with 1, unlike the usage errors below, which exit with 2.
    EXPECT_EQ(run("--scene nowhere --frames 2"), 1);
    EXPECT_NE(output().find("nowhere"), std::string::npos) << output();
}

// Only a refusal is asked for here; the exact code and the messages are pinned by the table of
// usage errors.
TEST_F(AppTest, BadCommandLineIsRefused) {
    EXPECT_NE(run("--ads sometimes"), 0);
    EXPECT_NE(run("--set nonsense"), 0);
}

TEST_F(AppTest, AutoplayLooksAtTheCharactersBeforeItPlays) {
    // From the splash, whose continue button takes the bot a few seconds.
    ASSERT_EQ(run("--autoplay --ads ready --pref tutorial=1 --seconds 34 --trace " +
                  (dir / "t.jsonl").string()),
              0)
        << output();
    std::vector<std::string> presses;
    std::map<std::string, nlohmann::json> prefs;
    for (const auto& e : trace()) {
        // Events without a text give "", which the prefix test below then passes over.
        const std::string text = e.value("text", "");
        // 18 is the length of "Autoplay: presses ", so what remains is the path of the pressed
        // button.
        if (e["e"] == "log" && text.rfind("Autoplay: presses ", 0) == 0)
            presses.push_back(text.substr(18));
        // Later events overwrite earlier ones, which leaves the last value written for each key.
        if (e["e"] == "pref")
            prefs[e["key"]] = e["value"];
    }
    // The menu's other offers (free cash, the chest) may come first; the visit itself is
    // one unbroken run of presses before play.
    const std::vector<std::string> expected = {"Canvas/BtnCloth",
                                               "CharacterSelect/Canvas/Controls/BtnWatch",
                                               "CharacterSelect/Canvas/Controls/BtnSelect",
                                               "CharacterSelect/Canvas/BtnBack", "Canvas/BtnPlay"};
    auto visit = std::find(presses.begin(), presses.end(), expected.front());
    // If the first button was never pressed, visit is the end and the difference is 0. This must
    // stop the test before the next line reads five elements from visit.
    ASSERT_GE(presses.end() - visit, std::ptrdiff_t(expected.size())) << output();
    EXPECT_EQ(std::vector<std::string>(visit, visit + expected.size()), expected);
    // A video for the locked character in front, which unlocked it, then its selection.
    EXPECT_EQ(prefs["unlockKey"], "skinAds1");
    EXPECT_EQ(prefs["skinAds1"], 1);
    EXPECT_EQ(prefs["skinNum"], 1);
}

// Moves on by one character after each match, so overlapping matches count too: "aa" occurs twice
// in "aaa".
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Each mistake stops the game with exit code 2 and says so once, before or instead of
// a run that would go on forever, do nothing, or quietly differ from what was asked.
TEST_F(AppTest, UsageErrorsExitTwoWithOneMessage) {
    // Valid JSON with a key name that does not exist, in contrast to the next file, which ends
    // before its brackets close.
    std::ofstream(dir / "typo.json") << R"([{"at": 0, "key": "Spce"}])";
    std::ofstream(dir / "cut.json") << R"([{"at": 0)";
    // 4294967296 is 2^32, whose low 32 bits are all zero: narrowed to 32 bits before its check, it
    // would pass for button 0.
    std::ofstream(dir / "wide.json")
        << R"([{"at": 0, "mouse": "click", "position": [1, 1], "button": 4294967296}])";
    std::ofstream(dir / "file") << "";
    // Opening a fifo for reading blocks until someone writes to it, and nobody does, so the game
    // has to refuse it by its kind without reading.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    // /dev/zero never ends, so reading it whole would not finish. Reaching it through a link shows
    // that the link's target is what gets checked.
    fs::create_symlink("/dev/zero", dir / "zero");
    // With the slash at the end, d alone also serves as the case of a folder given as input.
    const std::string d = dir.string() + "/";
    struct Case {
        std::string args, message;
    };
    // Many values sit just past a limit. 1e309 overflows a double, 18446744073709551616 is 2^64,
    // one more than a 64-bit seed holds, 1e39 is beyond a float's 3.4e38 and 3000000000 beyond a
    // 32-bit int's 2147483647. Thirty frames last half a second, so a screenshot at 1 s lies past
    // the end. The single quotes are for the shell, which would otherwise split 'Main Camera' in
    // two.
    const Case cases[] = {
        {"--seconds nan", "--seconds: expects"},
        {"--seconds inf", "--seconds: expects"},
        {"--seconds 1e309", "--seconds: expects"},
        {"--seconds -5", "--seconds: expects"},
        {"--seconds 0", "--seconds: expects"},
        {"--frames 0", "--frames: expects"},
        {"--frames -1", "--frames: expects"},
        {"--frames 1.5", "--frames: expects"},
        {"--seed -1", "--seed: expects"},
        {"--seed 18446744073709551616", "--seed: expects"},
        {"--screenshot " + d + "s.png --at nan", "--at: expects"},
        {"--screenshot " + d + "s.png --at 5 --seconds 2", "past the end of the run"},
        {"--screenshot " + d + "s.png --at 1 --frames 30", "past the end of the run"},
        {"--pref tutorial", "--pref: expects KEY=VALUE"},
        {"--pref-text =1", "--pref-text: expects KEY=VALUE"},
        {"--set 'a:b.c=1e999'", "is not JSON"},
        {"--set 'a:b.c=" + std::string(50000, '[') + std::string(50000, ']') + "'",
         "nested deeper than"},
        {"--set 'Main Camera:Camerax.fieldOfView=1'", "no component type \"Camerax\""},
        {"--set 'Main Camera:Camera.fov=1'", "Camera has no field \"fov\""},
        {"--scene start --frames 3 --set 'Nowhere:Camera.fieldOfView=30'",
         "no scene of this run has the object"},
        {"--scene start --frames 3 --set 'Main Camera:Camera.fieldOfView=\"wide\"'",
         "fieldOfView: expected a number"},
        {"--input " + d + "missing.json", "missing.json"},
        {"--input " + d + "typo.json", "Spce"},
        {"--input " + d + "cut.json", "cut.json"},
        {"--input " + d + "wide.json", "\"button\" is 0"},
        {"--input " + d + "zero", "not a regular file"},
        {"--input " + d + "fifo", "not a regular file"},
        {"--input " + d, "not a regular file"},
        // A value the field's type cannot hold.
        {"--set 'Manager:match.Manager.timeInSeconds=1e308'",
         "--set Manager:match.Manager.timeInSeconds: 1e+308 is beyond the range"},
        {"--set 'Manager:match.Manager.timeInSeconds=-3.5e38'", "is beyond the range"},
        {"--set 'Panel:ui.SimpleMove.finalPosition=[0, 1e39, 0]'", "is beyond the range"},
        {"--set 'Chest:ads.ChestByTime.rewardCash=3000000000'", "is beyond the range"},
        {"--window 540", "--window: expects WIDTHxHEIGHT"},
        {"--window 540x", "--window: expects WIDTHxHEIGHT"},
        {"--window x960", "--window: expects WIDTHxHEIGHT"},
        {"--window 540x960x2", "--window: expects WIDTHxHEIGHT"},
        {"--window 540x-960", "--window: expects each side from 64 to 8192"},
        {"--window ' 540x960'", "--window: expects WIDTHxHEIGHT"},
        {"--window 0x960", "--window: expects each side from 64 to 8192"},
        {"--window 540x100000", "--window: expects each side from 64 to 8192"},
        {"--window 99999999999x960", "--window: expects WIDTHxHEIGHT"},
        {"--fps -1", "--fps: expects"},
        {"--fps 1.5", "--fps: expects"},
        {"--fps 100000", "--fps: Value 100000 not in range"},
        {"--prefs-dir " + d + "file", "--prefs-dir: cannot create"},
        {"--prefs-dir " + d + "file/sub", "--prefs-dir: cannot create"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.args), 2) << c.args << "\n" << output();
        // Exactly once: a message that is missing and one that is printed twice both fail.
        EXPECT_EQ(occurrences(output(), c.message), 1u) << c.args << "\n" << output();
        // The refusal has to leave no screenshot behind, also where --screenshot itself was well
        // formed.
        EXPECT_FALSE(fs::exists(dir / "s.png")) << c.args;
    }
    // A long value is quoted cut.
    const std::string longText(100'000, 'x');
    // The shell receives the whole command as one argument, which Linux limits to 128 KiB, so
    // longText has little room to grow.
    for (const std::string& args :
         {"--seconds " + longText, "--ads " + longText, "--pref " + longText, "--set " + longText,
          "--set 'a:b.c=[\"" + longText + "'", "--set 'a:" + longText + ".c=1'",
          "--input " + d + "typo.json --set 'a:b.c=\"" + longText}) {
        EXPECT_EQ(run(args), 2) << args.substr(0, 40) << "\n" << output().substr(0, 2000);
        // 2000 characters are a fiftieth of the value, so a message that repeated it whole would
        // fail. The failure texts here are cut for the same reason.
        EXPECT_LT(output().size(), 2000u) << args.substr(0, 40) << "\n" << output().substr(0, 2000);
    }
}

TEST_F(AppTest, ScreenshotIsTakenAtTheWindowSizeAsked) {
    // The GL driver keeps allocations to the end of the process; they are not ours.
    const char* asan = std::getenv("ASAN_OPTIONS");
    // A copy, since setenv may invalidate the text that getenv pointed to. From here on asan only
    // tells whether the variable was set.
    const std::string before = asan ? asan : "";
    // The game inherits this environment. The option is appended after a colon, so those already
    // set stay in force.
    setenv("ASAN_OPTIONS", ((asan ? before + ":" : std::string()) + "detect_leaks=0").c_str(), 1);
    // One upright and one wide window, so that swapped sides would show.
    for (auto [w, h] : {std::pair{720, 960}, std::pair{1280, 720}}) {
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        const fs::path shot = dir / (size + ".png");
        ASSERT_EQ(run("--scene menu --window " + size + " --screenshot " + shot.string() +
                      " --at 0.1 --seconds 1"),
                  0)
            << output();
        // The PNG's header: the width and height, big-endian, at bytes 16 and 20.
        std::ifstream in(shot, std::ios::binary);
        unsigned char header[24] = {};
        // Fails for a missing file as well as for one shorter than the 24 bytes.
        ASSERT_TRUE(in.read(reinterpret_cast<char*>(header), sizeof header)) << size;
        // Puts four bytes together, highest first: 1280 is stored as 0, 0, 5, 0, and 5 << 8 gives
        // 1280. The bytes are unsigned, so values above 127 do not turn negative.
        auto be = [&](int at) {
            return int(header[at]) << 24 | int(header[at + 1]) << 16 | int(header[at + 2]) << 8 |
                   int(header[at + 3]);
        };
        EXPECT_EQ(be(16), w) << size;
        EXPECT_EQ(be(20), h) << size;
    }
    // Puts the variable back for later tests in this process. One that was not set before is
    // removed, not left empty.
    if (asan)
        setenv("ASAN_OPTIONS", before.c_str(), 1);
    else
        unsetenv("ASAN_OPTIONS");
}

TEST_F(AppTest, OverridesThatApplyAndInRangeValuesRunCleanly) {
    // The accepting side of the table above: the largest 64-bit seed, one below the refused one,
    // and an override whose object the start scene does have.
    EXPECT_EQ(run("--scene start --frames 3 --seed 18446744073709551615 --set "
                  "'Main Camera:Camera.fieldOfView=30'"),
              0)
        << output();
    // A fraction of a second is a valid length; 0.05 s is three frames.
    EXPECT_EQ(run("--scene start --seconds 0.05 --pref a=1"), 0) << output();
}

} // namespace
