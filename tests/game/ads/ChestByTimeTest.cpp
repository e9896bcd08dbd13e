// The timed chest: the stored instant's encoding, the first start, the countdown's texts
// and its real-time tick, opening, the claim, a damaged stored instant, and the menu's chest
// wired to its notice.
#include "AdsTestScenes.hpp"

#include "game/ads/ChestByTime.hpp"
#include "game/data/Constants.hpp"

#include "engine/services/PlayerPrefs.hpp"
#include "engine/services/Time.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Text.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

using engine::LogLevel;
using engine::PlayerPrefs;
using game::data::Constants;
namespace unlockInstant = game::ads::unlockInstant;

// Instants are counted in ticks from the start of year 1. The 2024 value in the first test
// corresponds to 10,000,000 ticks a second.
constexpr std::int64_t kSecond = engine::WallClock::ticksPerSecond;
constexpr std::int64_t kMinute = 60 * kSecond;
constexpr std::int64_t kHour = 60 * kMinute;
// The preference under which the chest keeps its opening instant, as text.
constexpr const char* kKey = "UnlockChestTime";

TEST(ChestInstant, StoresTheInstantAsANegativeNumberWithTheLocalKindBit) {
    constexpr std::int64_t newYear2024 = 638'396'640'000'000'000; // 2024-01-01 00:00 UTC
    // Setting bit 63 makes the signed value ticks - 2^63: 638396640000000000 - 9223372036854775808
    // = -8584975396854775808.
    EXPECT_EQ(unlockInstant::encode(newYear2024), "-8584975396854775808");
    // Both ends of the range and a value between them have to survive the round trip.
    for (std::int64_t ticks : {std::int64_t{0}, newYear2024, unlockInstant::maxTicks}) {
        SCOPED_TRACE(ticks);
        EXPECT_EQ(unlockInstant::decode(unlockInstant::encode(ticks)), ticks);
    }
}

TEST(ChestInstant, ATextOutsideTheFormatDoesNotDecode) {
    const std::uint64_t localKind = std::uint64_t{1} << 63;
    // The first tick count past the permitted range, with a correct kind bit, so that only the
    // range check can refuse it.
    const std::string beyondTheCalendar = std::to_string(
        static_cast<std::int64_t>(localKind | std::uint64_t(unlockInstant::maxTicks + 1)));
    // Decoding takes the whole text or nothing: a space at either end, an exponent or a missing
    // sign is refused, not skipped.
    for (const std::string& text : std::vector<std::string>{
             "", "soon", " -8584975396854775808", "-8584975396854775808 ", "1e5",
             "638396640000000000",   // the bare ticks, no kind bit
             "-4611686018427387904", // bits 63 and 62 both set
             "-9223372036854775809", // below the 64-bit range
             beyondTheCalendar}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(unlockInstant::decode(text).has_value());
    }
}

// A chest with its texts and looks, on a device east of UTC unless told otherwise; the wall
// clock is moved by hand, frame by frame, as real time passes.
class Rig {
public:
    // The offset is set before a scene is loaded, so that the chest starts under it.
    explicit Rig(std::int64_t zone = 3 * kHour) : h(adstest::options()) {
        h.wallClock().setOffset(zone);
    }

    // UTC ticks, so expected values built on this do not depend on the rig's zone.
    std::int64_t now() { return h.engine().wallClock().utcTicks(); }
    // Must come before load(), where the chest reads the stored instant. A negative value gives an
    // opening that already lies in the past.
    void storeOpeningIn(std::int64_t ticks) {
        PlayerPrefs::setString(kKey, unlockInstant::encode(now() + ticks));
    }

    // The hours are inserted as a JSON number into a scene where Locked is visible and Unlocked
    // hidden. No frame is run, so checks right after it see what the chest did while loading.
    void load(double timeInHours = 4) {
        const std::string error = h.loadSceneText(R"({ "objects": [
          { "name": "Chest", "components": [
              { "type": "ads.ChestByTime", "rewardCash": 100, "timeInHours": )" +
                                                  nlohmann::json(timeInHours).dump() + R"(,
                "lockedObject": "UI/Locked", "unlockedObject": "UI/Unlocked",
                "cashDisplayerText": "UI/Unlocked/Amount", "hours": "UI/Locked/H",
                "min": "UI/Locked/M", "sec": "UI/Locked/S", "chestInfo": "UI/Info",
                "recievedCash": "UI/Unlocked/Receive" } ] },
          { "name": "UI", "children": [
              { "name": "Locked", "children": [
                  { "name": "H", "components": [ { "type": "Text" } ] },
                  { "name": "M", "components": [ { "type": "Text" } ] },
                  { "name": "S", "components": [ { "type": "Text" } ] } ] },
              { "name": "Unlocked", "active": false, "children": [
                  { "name": "Receive", "components": [ { "type": "Text" } ] },
                  { "name": "Amount", "components": [ { "type": "Text" } ] },
                  { "name": "BtnClaim", "components": [ { "type": "Button", "onClick": [
                      { "target": "Chest", "type": "ads.ChestByTime", "call": "GetReward" } ] } ] }
                ] },
              { "name": "Info", "components": [ { "type": "Text" } ] } ] } ] })");
        // A failed assertion returns from load() only; the calling test goes on.
        ASSERT_EQ(error, "");
        // live() measures from this instant, so it has to be taken anew with every load.
        start_ = h.engine().wallClock().utcTicks();
        frames_ = 0;
    }

    // Runs `seconds` of real time with the wall clock in step with the engine's real time
    // (0 in the first frame).
    void live(double seconds) {
        // Adding 0.5 rounds to the nearest frame: 1.05 s gives 63 frames, 3.05 s gives 183. The
        // extra 0.05 s carries a run just past the tick at the full second.
        for (int i = 0, n = int(seconds * 60 + 0.5); i < n; ++i) {
            // Computed from the start and the total frame count, multiplying before dividing, so
            // rounding does not add up over frames. The last of 63 frames stands at 62/60 s.
            h.wallClock().set(start_ + frames_ * kSecond / 60);
            h.runFrames(1);
            ++frames_;
        }
    }

    std::string text(const char* path) const { return h.component<engine::Text>(path)->text(); }
    // Looks at the hierarchy, so a child counts as hidden when its parent is.
    bool shown(const char* path) const { return h.find(path)->activeInHierarchy(); }
    // Every text the object was given, in order, including those set while loading; text() tells
    // only the current one.
    std::vector<std::string> texts(const char* path) const {
        std::vector<std::string> out;
        for (const auto& e : h.events("text"))
            if (e.value("obj", "") == path)
                out.push_back(e.value("text", ""));
        return out;
    }
    // Checks the three separate texts and the info sentence together, as both are built from the
    // same remaining time.
    void expectLocked(const char* hours, const char* min, const char* sec) {
        EXPECT_TRUE(shown("UI/Locked"));
        EXPECT_FALSE(shown("UI/Unlocked"));
        EXPECT_EQ(text("UI/Locked/H"), hours);
        EXPECT_EQ(text("UI/Locked/M"), min);
        EXPECT_EQ(text("UI/Locked/S"), sec);
        EXPECT_EQ(text("UI/Info"),
                  std::string("Get 100 cash in ") + hours + " : " + min + " : " + sec + " .");
    }

    engine::testing::Harness h;

private:
    std::int64_t start_ = 0;
    int frames_ = 0;
};

TEST(Chest, AFreshStoreGetsNowPlusTheHoursToTheNearestMillisecond) {
    struct Case {
        double hours;
        std::int64_t wait;
    };
    // The last two cases lie on either side of half a millisecond: 1.5e-7 h is 0.54 ms and becomes
    // 1 ms, 1e-7 h is 0.36 ms and becomes 0.
    for (const Case c : {Case{4, 4 * kHour}, Case{0.5, 30 * kMinute},
                         Case{1.5e-7, kSecond / 1000} /* 0.54 ms */, Case{1e-7, 0} /* 0.36 ms */}) {
        SCOPED_TRACE(c.hours);
        engine::testing::Harness fresh(adstest::options());
        // A zone west of UTC: the stored instant must still equal the UTC clock plus the wait,
        // with no five hours added or taken.
        fresh.wallClock().setOffset(-5 * kHour);
        ASSERT_EQ(fresh.loadSceneText(R"({ "objects": [ { "name": "Chest", "components": [
                    { "type": "ads.ChestByTime", "timeInHours": )" +
                                      nlohmann::json(c.hours).dump() + " } ] } ] }"),
                  "");
        const std::string stored = PlayerPrefs::getString(kKey);
        EXPECT_EQ(unlockInstant::decode(stored), fresh.engine().wallClock().utcTicks() + c.wait);
        EXPECT_EQ(adstest::infoCount(stored), 1) << "the new instant is logged";
    }
}

TEST(Chest, FirstStartIsLockedWithTheWholeWaitAndTheZoneDoesNotMoveIt) {
    std::string stored;
    std::int64_t when = 0;
    {
        // The first rig lives only in this block and is gone before the second is built; the
        // stored text and the moment are carried over by hand.
        Rig r;
        r.load();
        r.expectLocked("4", "0", "0");
        stored = PlayerPrefs::getString(kKey);
        when = r.now();
    }
    // The same instant read at the same moment on a device eight zones further west.
    Rig r(-5 * kHour);
    // The clock and the stored text must both be in place before load(), or the chest would start
    // from another moment or write a new instant.
    r.h.wallClock().set(when);
    PlayerPrefs::setString(kKey, stored);
    r.load();
    r.expectLocked("4", "0", "0");
    EXPECT_EQ(PlayerPrefs::getString(kKey), stored) << "a stored instant is not rewritten";
}

TEST(Chest, CountdownTextsShowTheTimeWithinTheDayWithoutLeadingZeros) {
    struct Case {
        std::int64_t remaining;
        const char *hours, *min, *sec;
    };
    // Hours are those within the day, so 26 h shows as 2. Fractions are cut off, so 59.9 s shows
    // as 59, and a remaining time of 0 is still locked.
    for (const Case c :
         {Case{2 * kHour + 5 * kMinute + 9 * kSecond, "2", "5", "9"},
          Case{26 * kHour + 3 * kMinute + 4 * kSecond, "2", "3", "4"},
          Case{59 * kSecond + kSecond * 9 / 10, "0", "0", "59"}, Case{0, "0", "0", "0"}}) {
        SCOPED_TRACE(c.remaining);
        Rig r;
        r.storeOpeningIn(c.remaining);
        r.load();
        r.expectLocked(c.hours, c.min, c.sec);
    }
}

TEST(Chest, AnInstantEqualToTheClockStaysLockedAndTheNextTickOpensItForGood) {
    Rig r;
    // The chest opens only when the clock is past the instant, not equal to it; with nothing
    // remaining it therefore waits for one more tick.
    r.storeOpeningIn(0);
    r.load();
    r.expectLocked("0", "0", "0");
    r.live(1.05);
    EXPECT_FALSE(r.shown("UI/Locked"));
    EXPECT_TRUE(r.shown("UI/Unlocked"));
    EXPECT_EQ(r.text("UI/Info"), "Get 100 cash Now.");
    EXPECT_EQ(r.text("UI/Unlocked/Receive"), "Recieve 100 cash");
    EXPECT_EQ(r.text("UI/Unlocked/Amount"), "100 $");
    // Each tick of a locked chest writes texts, so an unchanged count over three more seconds
    // shows the ticking has ended.
    const std::size_t changes = r.h.events("text").size();
    r.live(3);
    EXPECT_EQ(r.h.events("text").size(), changes) << "an open chest stops ticking";
}

TEST(Chest, TheTickCountsRealTimeWhileTheTimeScaleIsZero) {
    Rig r;
    r.storeOpeningIn(kHour);
    r.load();
    // Set before the first frame, which is why game time can be expected to be exactly 0 at the
    // end.
    engine::Time::setTimeScale(0);
    r.live(3.05);
    // The "0" was written by load() for 1 : 0 : 0; the three ticks then give 59 : 59, 59 : 58 and
    // 59 : 57.
    EXPECT_EQ(r.texts("UI/Locked/S"), (std::vector<std::string>{"0", "59", "58", "57"}));
    EXPECT_EQ(r.text("UI/Info"), "Get 100 cash in 0 : 59 : 57 .");
    EXPECT_EQ(engine::Time::time(), 0.0) << "game time stood still meanwhile";
}

TEST(Chest, AClaimPaysOnceAndLocksForTheWholeWaitAgain) {
    Rig r;
    r.storeOpeningIn(-10 * kSecond);
    r.load(0.5);
    // No frame has run yet: an instant already past opens the chest on loading, without waiting
    // for a tick.
    ASSERT_TRUE(r.shown("UI/Unlocked")) << "opened while the game was not running";
    auto* claim = r.h.component<engine::Button>("UI/Unlocked/BtnClaim");
    claim->press();
    r.h.runFrames(1);
    // The absent balance of 100 plus the chest's rewardCash of 100.
    EXPECT_EQ(Constants::Cash(), 200) << "an absent balance counts as 100";
    // The new wait of half an hour counts from the claim, not from the old opening instant ten
    // seconds earlier.
    EXPECT_EQ(unlockInstant::decode(PlayerPrefs::getString(kKey)), r.now() + 30 * kMinute);
    r.expectLocked("0", "30", "0");
    claim->press(); // hidden with its open look: nothing
    r.h.runFrames(1);
    EXPECT_EQ(Constants::Cash(), 200);
    r.live(1.05);
    EXPECT_EQ(r.text("UI/Locked/S"), "59") << "the countdown runs again";
}

TEST(Chest, AStoredInstantThatDoesNotParseIsReportedAndTheChestLocksAfresh) {
    // Plain rubbish, a tick count without the kind bit, and a marker that makes the test store an
    // integer where the chest expects text.
    for (const char* stored : {"garbage", "638396640000000000", "(an integer)"}) {
        SCOPED_TRACE(stored);
        Rig r;
        if (std::string(stored) == "(an integer)")
            PlayerPrefs::setInt(kKey, 5);
        else
            PlayerPrefs::setString(kKey, stored);
        r.load();
        EXPECT_TRUE(r.h.logged(LogLevel::Error, "is not an unlock instant"));
        // The unreadable value is replaced by now plus the full wait, as on a first start, so bad
        // data leads to a locked chest and not an open one.
        EXPECT_EQ(unlockInstant::decode(PlayerPrefs::getString(kKey)), r.now() + 4 * kHour);
        r.expectLocked("4", "0", "0");
        r.live(1.05);
        EXPECT_EQ(r.text("UI/Locked/S"), "59");
    }
}

// The real menu with its chest's rewardCash set to `reward`.
nlohmann::json menuWithChestReward(int reward) {
    // Reads the game's own scene file, so changes to its object names or layout reach this test. A
    // file that cannot be read makes the parse throw.
    std::ifstream file(std::string(FUSETAG_ASSETS_DIR) + "/scenes/menu.json");
    nlohmann::json menu = nlohmann::json::parse(file);
    // Only top-level objects are searched, and the references write straight into the document.
    // Without a match the scene comes back unchanged.
    for (auto& object : menu["objects"])
        if (object.value("name", "") == "ChestByTime")
            for (auto& component : object["components"])
                if (component.value("type", "") == "ads.ChestByTime")
                    component["rewardCash"] = reward;
    return menu;
}

TEST(ChestMenu, TheMenuChestOpensPaysAndAnnouncesTheReward) {
    // The scene's own amount, and another set on the chest: the notice names what is paid.
    for (const int reward : {100, 250}) {
        SCOPED_TRACE(reward);
        engine::testing::Harness h(adstest::options());
        // An opening one hour in the past, stored before the scene loads, so the menu comes up
        // with the chest open.
        PlayerPrefs::setString(kKey, unlockInstant::encode(h.wallClock().utcTicks() - kHour));
        ASSERT_EQ(h.loadScene(menuWithChestReward(reward), "menu"), "");
        h.runFrames(1);
        ASSERT_TRUE(h.find("Canvas/Chest/Unlocked")->activeInHierarchy());
        const std::string n = std::to_string(reward);
        EXPECT_EQ(h.component<engine::Text>("Canvas/ChestInfo/Text")->text(),
                  "Get " + n + " cash Now.");

        h.component<engine::Button>("Canvas/Chest/Unlocked/BtnClaim")->press();
        h.runFrames(1);
        // The absent balance counts as 100, which gives 200 for the first reward and 350 for the
        // second.
        EXPECT_EQ(Constants::Cash(), 100 + reward);
        EXPECT_TRUE(h.find("Canvas/Chest/Locked")->activeInHierarchy());
        EXPECT_EQ(h.component<engine::Text>("Canvas/ChestInfo/Text")->text(),
                  "Get " + n + " cash in 4 : 0 : 0 .");
        // The claim also reaches the notice, whose text must name the amount set on the chest and
        // not a fixed one.
        EXPECT_TRUE(h.find("PopupRegistry/Reward")->activeInHierarchy());
        EXPECT_EQ(h.component<engine::Text>("PopupRegistry/Reward/Panel/Heading")->text(),
                  "Chest opened!");
        EXPECT_EQ(h.component<engine::Text>("PopupRegistry/Reward/Panel/Description")->text(),
                  n + " cash added to your balance.");
        // Nothing is pressed here; the notice has to go away by itself within this time.
        h.runSeconds(3.05);
        EXPECT_FALSE(h.find("PopupRegistry/Reward")->activeInHierarchy()) << "the notice closes";
    }
}

} // namespace
