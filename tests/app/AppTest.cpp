// The executable, run as a person or a script would: headless runs, traces, preferences.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("fusetag-app-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs fusetag with `args` (headless, own prefs folder); returns the exit code.
    int run(const std::string& args) {
        std::string cmd = std::string(FUSETAG_BINARY_DIR) + "/app/fusetag --headless --prefs-dir " +
                          (dir / "prefs").string() + " " + args + " > " +
                          (dir / "out.txt").string() + " 2>&1";
        int rc = std::system(cmd.c_str());
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }
    std::string output() {
        std::ifstream in(dir / "out.txt");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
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
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front()["e"], "scene");
    EXPECT_EQ(events.front()["name"], "start");
    EXPECT_EQ(events.front()["index"], 0);
    for (const auto& e : events)
        for (const char* key : {"t", "rt", "f", "e"})
            EXPECT_TRUE(e.contains(key)) << e.dump();
    EXPECT_LE(events.back()["f"].get<int>(), 120);
}

TEST_F(AppTest, PresetPreferencesAreStoredAsIntegersOrText) {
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
    std::ofstream(dir / "prefs" / "prefs.json") << "{\"format\": 1, \"values\": {\"sfx\": ";
    ASSERT_EQ(run("--scene start --frames 5 --pref sfx=1"), 0) << output();
    EXPECT_NE(output().find("could not be read"), std::string::npos) << output();
    int kept = 0;
    for (const auto& entry : fs::directory_iterator(dir / "prefs"))
        kept += entry.path().filename().string().find("corrupt") != std::string::npos;
    EXPECT_EQ(kept, 1);
    std::ifstream in(dir / "prefs" / "prefs.json");
    EXPECT_EQ(nlohmann::json::parse(in)["values"]["sfx"], 1);
}

TEST_F(AppTest, UnknownStartSceneFailsWithAClearMessage) {
    EXPECT_EQ(run("--scene nowhere --frames 2"), 1);
    EXPECT_NE(output().find("nowhere"), std::string::npos) << output();
}

TEST_F(AppTest, BadCommandLineIsRefused) {
    EXPECT_NE(run("--ads sometimes"), 0);
    EXPECT_NE(run("--set nonsense"), 0);
}

TEST_F(AppTest, AutoplayLooksAtTheCharactersBeforeItPlays) {
    ASSERT_EQ(run("--autoplay --ads ready --pref tutorial=1 --seconds 16 --trace " +
                  (dir / "t.jsonl").string()),
              0)
        << output();
    std::vector<std::string> presses;
    std::map<std::string, nlohmann::json> prefs;
    for (const auto& e : trace()) {
        const std::string text = e.value("text", "");
        if (e["e"] == "log" && text.rfind("Autoplay: presses ", 0) == 0)
            presses.push_back(text.substr(18));
        if (e["e"] == "pref")
            prefs[e["key"]] = e["value"];
    }
    const std::vector<std::string> expected = {
        "Canvas/ConsentPopup/Panel/BtnAccept",      "Canvas/BtnCloth",
        "CharacterSelect/Canvas/Controls/BtnWatch", "CharacterSelect/Canvas/Controls/BtnSelect",
        "CharacterSelect/Canvas/BtnBack",           "Canvas/BtnPlay"};
    ASSERT_GE(presses.size(), expected.size()) << output();
    EXPECT_EQ(std::vector<std::string>(presses.begin(), presses.begin() + 6), expected);
    // A video for the locked character in front, which unlocked it, then its selection.
    EXPECT_EQ(prefs["unlockKey"], "skinAds1");
    EXPECT_EQ(prefs["skinAds1"], 1);
    EXPECT_EQ(prefs["skinNum"], 1);
}

} // namespace
