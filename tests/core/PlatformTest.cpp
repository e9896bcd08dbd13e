// Random, preferences through the engine, links, the device bridge and the wall clock.
#include "engine/core/frame/Engine.hpp"
#include "engine/platform/DeviceBridge.hpp"
#include "engine/services/Application.hpp"
#include "engine/services/PlayerPrefs.hpp"
#include "engine/services/Random.hpp"
#include "engine/testing/Harness.hpp"

#include <gtest/gtest.h>

#include "engine/core/base/Trace.hpp"
#include "engine/services/Assets.hpp"
#include "engine/services/Time.hpp"

#include <filesystem>
#include <set>

#include <fcntl.h>
#include <unistd.h>

using namespace engine;

namespace {

// Exercises engine services mostly through static fronts that act on the running engine, so a test
// only has to keep a Harness or Engine alive while it calls them. Outcomes are read from return
// values, from the trace events and log lines the harness collects, or from files in the temporary
// directory. Where a test needs two engines, each lives in its own block, so the first is gone
// before the second starts. Temporary names carry the process id, which keeps parallel runs apart.
TEST(RandomTest, IntegerRangeExcludesUpperFloatRangeIncludesIt) {
    engine::testing::Harness h;
    std::set<int> seen;
    // With 2000 draws from four values, the chance of missing one is negligible, so the size check
    // after the loop does not depend on luck.
    for (int i = 0; i < 2000; ++i) {
        int v = Random::range(0, 4);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 4);
        seen.insert(v);
        float f = Random::range(1.0f, 2.0f);
        ASSERT_GE(f, 1.0f);
        ASSERT_LE(f, 2.0f);
    }
    EXPECT_EQ(seen.size(), 4u);
    // An empty or reversed range gives back its first argument instead of failing: range(5, 2) is
    // 5, and the float form does the same.
    EXPECT_EQ(Random::range(5, 5), 5);
    EXPECT_EQ(Random::range(5, 2), 5);
    EXPECT_EQ(Random::range(3.0f, 1.0f), 3.0f);
    EXPECT_EQ(Random::range(-3, -2), -3);
}

TEST(RandomTest, SameSeedSameDraws) {
    std::vector<int> a, b;
    {
        engine::testing::Harness h({.seed = 7});
        for (int i = 0; i < 20; ++i)
            a.push_back(Random::range(0, 1000));
    }
    {
        // The same seed must restart the sequence; draws carried on from the first engine would
        // differ from a.
        engine::testing::Harness h({.seed = 7});
        for (int i = 0; i < 20; ++i)
            b.push_back(Random::range(0, 1000));
    }
    EXPECT_EQ(a, b);
}

TEST(PrefsTest, DefaultsWritesAndTrace) {
    engine::testing::Harness h;
    EXPECT_EQ(PlayerPrefs::getInt("sfx"), 0);
    EXPECT_EQ(PlayerPrefs::getInt("Cash", 100), 100);
    EXPECT_EQ(PlayerPrefs::getString("unlockKey"), "");
    EXPECT_FALSE(PlayerPrefs::hasKey("sfx"));
    PlayerPrefs::setInt("sfx", 1);
    PlayerPrefs::setString("unlockKey", "skin2");
    EXPECT_EQ(PlayerPrefs::getInt("sfx", 5), 1);
    EXPECT_TRUE(PlayerPrefs::hasKey("unlockKey"));
    EXPECT_EQ(PlayerPrefs::getString("unlockKey"), "skin2");
    // Reads and hasKey leave no event, so the two writes are entries 0 and 1.
    auto prefs = h.events("pref");
    ASSERT_EQ(prefs.size(), 2u);
    EXPECT_EQ(prefs[0]["key"], "sfx");
    EXPECT_EQ(prefs[0]["value"], 1);
    EXPECT_EQ(prefs[1]["value"], "skin2");
}

TEST(PrefsTest, FileIsWrittenAtTheEndOfAChangedFrame) {
    auto dir =
        std::filesystem::temp_directory_path() / ("fusetag-prefs-" + std::to_string(::getpid()));
    // Removes leftovers of an earlier run that had the same process id, since the test relies on
    // the file being absent at first.
    std::filesystem::remove_all(dir);
    {
        EngineSettings s;
        s.echoLog = false;
        s.prefs = std::make_unique<PrefsStore>(dir / "prefs.json");
        Engine e(std::move(s));
        PlayerPrefs::setInt("isConsentYes", 1);
        EXPECT_FALSE(std::filesystem::exists(dir / "prefs.json"));
        e.runFrame();
        EXPECT_TRUE(std::filesystem::exists(dir / "prefs.json"));
        // No frame follows, so only the engine's destruction at the end of this block can save the
        // value; the second engine reads it back.
        PlayerPrefs::setInt("tutorial", 1); // written at exit
    }
    {
        EngineSettings s;
        s.echoLog = false;
        s.prefs = std::make_unique<PrefsStore>(dir / "prefs.json");
        Engine e(std::move(s));
        EXPECT_EQ(PlayerPrefs::getInt("isConsentYes"), 1);
        EXPECT_EQ(PlayerPrefs::getInt("tutorial"), 1);
    }
    std::filesystem::remove_all(dir);
}

// Whether this process holds `file` open only with close-on-exec, so a started program
// cannot inherit it.
bool openOnlyCloseOnExec(const std::filesystem::path& file) {
    namespace fs = std::filesystem;
    bool found = false;
    // Linux lists each open descriptor here as a symbolic link named by its number, so the name
    // "5" becomes descriptor 5 below.
    for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
        // With an error code, a link that cannot be read gives an empty path, which does not
        // match, instead of throwing.
        std::error_code ec;
        if (fs::read_symlink(fd.path(), ec) != file)
            continue;
        found = true;
        int flags = ::fcntl(std::stoi(fd.path().filename().string()), F_GETFD);
        // One descriptor without the flag is enough to fail, even if another one for the same file
        // has it.
        if (flags < 0 || !(flags & FD_CLOEXEC))
            return false;
    }
    // False when nothing holds the file, so a trace that was never opened cannot pass.
    return found;
}

TEST(TraceTest, FileIsNotInheritedByStartedPrograms) {
    auto file = std::filesystem::temp_directory_path() /
                ("fusetag-trace-cloexec-" + std::to_string(::getpid()) + ".jsonl");
    {
        Trace trace;
        ASSERT_EQ(trace.open(file), "");
        EXPECT_TRUE(openOnlyCloseOnExec(file));
    }
    std::filesystem::remove(file);
}

TEST(ApplicationTest, LinksAreTracedAndOnlyKnownSchemesPass) {
    engine::testing::Harness h;
    struct Case {
        const char* url;
        bool allowed;
    };
    // The scheme is compared without regard to case, and a line break spoils a link even after a
    // good scheme.
    for (Case c : {Case{"https://example.org/store/apps/details?id=x", true},
                   Case{"http://example.org", true}, Case{"market://details?id=x", true},
                   Case{"fb://page/123", true}, Case{"FB://page/1", true},
                   Case{"file:///etc/passwd", false}, Case{"javascript:alert(1)", false},
                   Case{"-e", false}, Case{"https://x\n--y", false}, Case{"", false}}) {
        EXPECT_EQ(Application::isAllowedUrl(c.url), c.allowed) << c.url;
        Application::openURL(c.url);
    }
    // Refused links are traced too: five allowed and five refused make ten.
    EXPECT_EQ(h.events("url").size(), 10u);
    EXPECT_TRUE(h.logged(LogLevel::Error, "Refused to open the link \"file:///etc/passwd\""));
    EXPECT_EQ(Application::identifier(), "com.fusetag.game");
}

TEST(ApplicationTest, QuitTakesEffectAtTheEndOfTheFrame) {
    engine::testing::Harness h;
    Application::quit();
    EXPECT_TRUE(h.events("quit").empty());
    h.engine().runFrame();
    EXPECT_EQ(h.events("quit").size(), 1u);
    EXPECT_TRUE(h.engine().quitRequested());
}

TEST(DeviceBridgeTest, InstalledPackagesComeFromTheSetting) {
    engine::testing::Harness h({.installedPackages = {"com.example.a", "com.facebook.katana"}});
    auto activity = std::get<std::shared_ptr<BridgeObject>>(
        DeviceBridge::getStatic("com.unity3d.player.UnityPlayer", "currentActivity"));
    auto pm = activity->callObject("getPackageManager");
    auto list = pm->callObject("getInstalledPackages", {0});
    ASSERT_EQ(list->callInt("size"), 2);
    EXPECT_EQ(list->callObject("get", {1})->getString("packageName"), "com.facebook.katana");
    // Two packages have the indexes 0 and 1, so 2 is the first one out of range.
    EXPECT_THROW((void)list->callObject("get", {2}), BridgeError);
    EXPECT_THROW(activity->call("nope"), BridgeError);
}

TEST(WallClockTest, HarnessWallClockIsSubstitutable) {
    engine::testing::Harness h;
    auto start = h.engine().wallClock().utcTicks();
    h.wallClock().advanceSeconds(90);
    EXPECT_EQ(h.engine().wallClock().utcTicks() - start, 90 * WallClock::ticksPerSecond);
    // The offset shifts local time alone; UTC stays put, so the difference is exactly two hours of
    // ticks.
    h.wallClock().setOffset(2 * 3600 * WallClock::ticksPerSecond);
    EXPECT_EQ(h.engine().wallClock().localTicks() - h.engine().wallClock().utcTicks(),
              2 * 3600 * WallClock::ticksPerSecond);
}

// The fronts game code reads the date and the assets folder through are the running
// engine's, including a substituted clock and a folder other than the default.
TEST(WallClockTest, FrontsReadTheRunningEnginesClockAndAssetsFolder) {
    // The added "." names the same folder but compares unequal as a path, so the last check can
    // tell the option from the default.
    const std::filesystem::path folder = std::filesystem::path(FUSETAG_ASSETS_DIR) / ".";
    engine::testing::Harness h({.assetsDir = folder});
    h.wallClock().setOffset(3600 * WallClock::ticksPerSecond);
    h.wallClock().advanceSeconds(30);
    EXPECT_EQ(Time::wallClock().utcTicks(), h.engine().wallClock().utcTicks());
    EXPECT_EQ(Time::wallClock().localOffsetTicks(), 3600 * WallClock::ticksPerSecond);
    EXPECT_EQ(assetsDir(), folder);
}

} // namespace
