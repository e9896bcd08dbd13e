// Audio sources in a running engine: what plays is traced, clips end on real time,
// replays restart, and missing or broken clips are reported without stopping the game.
#include "engine/audio/AudioSource.hpp"
#include "engine/audio/AudioSystem.hpp"
#include "engine/core/frame/Engine.hpp"
#include "engine/core/object/Reflection.hpp"
#include "engine/services/Time.hpp"
#include "engine/testing/Harness.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <limits>

#include <cstdlib>

#include <unistd.h>

using namespace engine;
using engine::testing::Harness;
using nlohmann::json;

namespace {

// Runs audio sources inside a real engine and checks them from two sides: the state a source
// reports, and the "sound" events and log lines the engine leaves behind. Each fixture test builds
// a small scene from JSON text, calls the source, then advances frames, since clip positions move
// on only as frames run. gtest makes a new fixture, and with it a new Harness, for each test, so
// event indexes count from that test's own scene. The mixer and broken-file tests stand outside
// the fixture and make their own Harness, the first to drive an output device directly, the second
// to point the engine at a temporary assets folder.
class AudioSourceTest : public ::testing::Test {
protected:
    // Pastes the fields into the component's JSON object behind its "type" key. The separating
    // comma is added only when there are fields, because a trailing comma would make the scene
    // invalid JSON. The returned reference belongs to the scene, so it is good only as long as the
    // "Sfx" object lives.
    AudioSource& load(const std::string& fields) {
        std::string scene =
            R"({"objects": [{"name": "Audio", "children": [{"name": "Sfx", "components": [
                {"type": "AudioSource")" +
            (fields.empty() ? "" : ", " + fields) + "}]}]}]}";
        EXPECT_EQ(h.loadSceneText(scene), "");
        auto* s = h.component<AudioSource>("Audio/Sfx");
        EXPECT_NE(s, nullptr);
        return *s;
    }
    std::vector<json> sounds() const { return h.events("sound"); }

    Harness h;
};

TEST_F(AudioSourceTest, PlayIsTracedAndEndsAfterTheClipsLengthOfRealTime) {
    AudioSource& s = load(R"("clip": "sound:time_up")");
    ASSERT_TRUE(s.clip);
    const double length = s.clip.length(); // a little over a second
    h.runFrames(1);
    s.play();
    // The size is asserted, not just expected, because the lines below index into the list and
    // must not run when it is empty.
    ASSERT_EQ(sounds().size(), 1u);
    EXPECT_EQ(sounds()[0]["obj"], "Audio/Sfx");
    EXPECT_EQ(sounds()[0]["clip"], "time_up");
    EXPECT_EQ(sounds()[0]["mode"], "play");
    EXPECT_TRUE(s.isPlaying());
    // Real time moves on while the game stands still.
    Time::setTimeScale(0);
    // A frame is 1/60 s, so rounding up gives the first frame at which the clip is over. With a
    // length of 1.02 s, 61.2 becomes 62: after 61 frames the position is about 1.017 s and still
    // playing, and the 62nd takes it past the end.
    const int framesToEnd = int(std::ceil(length * 60.0));
    h.runFrames(framesToEnd - 1);
    EXPECT_TRUE(s.isPlaying());
    // One frame before the end the position is at most 1/60 s, about 0.017, short of the length;
    // 0.05 leaves room for rounding.
    EXPECT_GT(s.time(), length - 0.05);
    h.runFrames(1);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(s.time(), 0.0);
    // Ending by itself is not a call: nothing more is traced.
    EXPECT_EQ(sounds().size(), 1u);
}

TEST_F(AudioSourceTest, PlayingAPlayingSourceStartsItAgain) {
    AudioSource& s = load(R"("clip": "sound:time_up")");
    h.runFrames(1);
    s.play();
    h.runFrames(30);
    // 30 frames of 1/60 s each make half a second.
    EXPECT_NEAR(s.time(), 0.5, 1e-6);
    s.play();
    EXPECT_NEAR(s.time(), 0.0, 1e-6);
    ASSERT_EQ(sounds().size(), 2u);
    EXPECT_EQ(sounds()[1]["mode"], "play");
    // It now ends one clip length after the replay, not after the first play.
    h.runFrames(int(std::ceil(s.clip.length() * 60.0)) - 1);
    // Counted from the first play, 30 frames more than this have passed, which is beyond the
    // clip's end. The source can only still be playing if the second play reset its position.
    EXPECT_TRUE(s.isPlaying());
}

TEST_F(AudioSourceTest, LoopingPlaysUntilStopped) {
    AudioSource& s = load(R"("clip": "sound:tick", "loop": true)");
    h.runFrames(1);
    s.play();
    // The tick is over within 10 frames, about 0.17 s, so three seconds take it through many
    // rounds. The position staying below the clip's length shows that it wraps instead of adding
    // up.
    h.runSeconds(3);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_LT(s.time(), s.clip.length());
    s.stop();
    EXPECT_FALSE(s.isPlaying());
    auto ev = sounds();
    // Only the play and the stop are traced; the rounds of the loop in between add no events.
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[1]["mode"], "stop");
    EXPECT_EQ(ev[1]["clip"], "tick");
}

TEST_F(AudioSourceTest, OneShotsPlayOverTheSourceWithoutBeingItsClip) {
    AudioSource& s = load(R"("clip": "sound:menu_music", "loop": true)");
    h.runFrames(1);
    s.play();
    AudioClip tick = AudioClip::load("tick");
    s.playOneShot(tick);
    s.playOneShot(tick);
    // Two one-shots of the same clip overlap: the second neither replaces nor restarts the first,
    // unlike a second play() on the source.
    EXPECT_EQ(s.oneShotCount(), 2u);
    auto ev = sounds();
    ASSERT_EQ(ev.size(), 3u);
    EXPECT_EQ(ev[1]["mode"], "oneshot");
    EXPECT_EQ(ev[1]["clip"], "tick");
    h.runFrames(10); // the tick is shorter than that
    EXPECT_EQ(s.oneShotCount(), 0u);
    EXPECT_TRUE(s.isPlaying());
    // Stop ends everything the source plays.
    s.playOneShot(tick);
    s.stop();
    EXPECT_EQ(s.oneShotCount(), 0u);
    EXPECT_FALSE(s.isPlaying());
}

TEST_F(AudioSourceTest, AOneShotAloneDoesNotMakeTheSourcePlaying) {
    AudioSource& s = load("");
    h.runFrames(1);
    s.playOneShot(AudioClip::load("go"));
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(s.oneShotCount(), 1u);
    // at() throws when nothing was traced, which gtest reports as a failure, where [0] would read
    // past the end of an empty list.
    EXPECT_EQ(sounds().at(0)["mode"], "oneshot");
}

TEST_F(AudioSourceTest, AMissingClipWarnsAndPlaysNothing) {
    AudioSource& s = load(R"("clip": "sound:no_such_sound")");
    EXPECT_TRUE(h.logged(LogLevel::Warning, "no_such_sound"));
    EXPECT_FALSE(s.clip);
    // A missing clip tests as false but keeps the name it was asked for, which lets the later
    // warning say which sound is absent.
    EXPECT_EQ(s.clip.name(), "no_such_sound");
    h.runFrames(1);
    // Loading has already warned about this name. Clearing the log makes the next check see only
    // what play and playOneShot report.
    Log::clear();
    s.play();
    s.playOneShot(s.clip);
    EXPECT_TRUE(h.logged(LogLevel::Warning, "'no_such_sound' is missing"));
    EXPECT_FALSE(s.isPlaying());
    EXPECT_TRUE(sounds().empty());
    h.runFrames(5); // and the game goes on
}

TEST_F(AudioSourceTest, ASourceWithoutAClipWarns) {
    AudioSource& s = load("");
    h.runFrames(1);
    s.play();
    EXPECT_TRUE(h.logged(LogLevel::Warning, "has no clip"));
    EXPECT_FALSE(s.isPlaying());
}

TEST_F(AudioSourceTest, AClipReferenceMustNameASound) {
    // The three bad values are a name without the "sound:" prefix, a number in place of text, and
    // a prefix with no name after it. Each gets its own Harness, so one refused scene has no part
    // in the next, and the error must mention the field.
    for (const char* bad : {R"("clip": "tick")", R"("clip": 3)", R"("clip": "sound:")"}) {
        Harness other;
        std::string err = other.loadSceneText(
            std::string(R"({"objects": [{"name": "S", "components": [{"type": "AudioSource", )") +
            bad + "}]}]}");
        EXPECT_NE(err.find("clip"), std::string::npos) << bad << ": " << err;
    }
}

TEST_F(AudioSourceTest, AHiddenOrDisabledSourceCannotPlayAndHidingStopsIt) {
    AudioSource& s = load(R"("clip": "sound:menu_music", "loop": true)");
    h.runFrames(1);
    s.play();
    // The parent is hidden, not the source's own object, so this also covers inactivity reaching
    // down to children.
    h.find("Audio")->setActive(false);
    EXPECT_FALSE(s.isPlaying());
    s.play();
    EXPECT_TRUE(h.logged(LogLevel::Warning, "disabled audio source"));
    EXPECT_FALSE(s.isPlaying());
    h.find("Audio")->setActive(true);
    // The object is active again here, so the component's own switch is the only thing that holds
    // the source back.
    s.setEnabled(false);
    s.play();
    EXPECT_FALSE(s.isPlaying());
    // Just the first play is counted: refused plays are not traced, and neither is the stop caused
    // by hiding.
    EXPECT_EQ(sounds().size(), 1u);
}

TEST_F(AudioSourceTest, PlayOnAwakeStartsWhenTheSourceComesToLife) {
    AudioSource& s = load(R"("clip": "sound:run_music", "loop": true, "playOnAwake": true)");
    // No frame has run yet, so loading the scene is itself enough to start the source.
    EXPECT_TRUE(s.isPlaying());
    ASSERT_EQ(sounds().size(), 1u);
    EXPECT_EQ(sounds()[0]["clip"], "run_music");
}

TEST_F(AudioSourceTest, ClipsAreSynthesisedOncePerEngineAndShared) {
    AudioClip a = AudioClip::load("match_music");
    AudioClip b = AudioClip::load("match_music");
    ASSERT_TRUE(a);
    EXPECT_EQ(a.data(), b.data());
    EXPECT_EQ(a, b);
}

TEST_F(AudioSourceTest, ButtonsCanWirePlayAndStop) {
    AudioSource& s = load(R"("clip": "sound:click")");
    // The operations are looked up by type and method name and called with an empty argument list,
    // and must have the same effect as calling the methods directly.
    const TypeInfo* type = Registry::instance().find("AudioSource");
    ASSERT_NE(type, nullptr);
    const OperationInfo* play = type->findOperation("play");
    const OperationInfo* stop = type->findOperation("stop");
    ASSERT_TRUE(play && stop);
    h.runFrames(1);
    play->call(s, {});
    EXPECT_TRUE(s.isPlaying());
    stop->call(s, {});
    EXPECT_FALSE(s.isPlaying());
}

TEST_F(AudioSourceTest, DestroyingASourceWhilePlayingIsQuiet) {
    AudioSource& s = load(R"("clip": "sound:menu_music", "loop": true)");
    h.runFrames(1);
    s.play();
    // The source goes away with its parent, so the reference s must not be used after this line.
    destroy(*h.find("Audio"));
    h.runFrames(3);
    EXPECT_EQ(h.find("Audio"), nullptr);
    for (const auto& line : h.logs())
        EXPECT_NE(line.level, LogLevel::Error) << line.text;
}

// The window's output, on SDL's dummy device so it runs anywhere.
TEST(MixerOutput, StartsStopsAndReleasesVoicesOnTheDevice) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    Harness h;
    // Without a usable driver this gives null, and the test is skipped rather than failed.
    std::unique_ptr<AudioOutput> out = openMixerOutput();
    if (!out)
        GTEST_SKIP() << "no SDL audio driver here";
    AudioClip tick = AudioClip::load("tick"), music = AudioClip::load("menu_music");
    ASSERT_TRUE(tick && music);
    VoiceId a = out->start(music.shared(), true, 0.5f);
    VoiceId b = out->start(tick.shared(), false, 1.0f);
    // Zero is no voice's id, so a started voice must have another value.
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
    EXPECT_NE(a, b);
    out->setVolume(a, 0.2f);
    out->stop(a);
    out->stop(a); // a second stop of the same voice does nothing
    out->release(b);
    out->setVolume(b, 1.0f); // released: ignored
    // More voices than channels: the extra ones are skipped with one warning.
    for (int i = 0; i < 40; ++i)
        (void)out->start(music.shared(), true, 0.1f);
    EXPECT_TRUE(h.logged(LogLevel::Warning, "mixer channel"));
    // Closes the output while looping voices are still on it and both clips are alive. Left to the
    // end of the scope, the clips would be destroyed first, as they were declared later.
    out.reset();
}

// A broken description is an error naming the file and the place in it.
TEST(AudioClipFiles, ABrokenDescriptionIsReportedAndPlaysNothing) {
    // The process id keeps parallel runs apart, and the counter keeps repeated runs within one
    // process apart.
    static std::atomic<int> counter{0};
    auto dir = std::filesystem::temp_directory_path() /
               ("fusetag-audio-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(dir / "sounds");
    // The unnamed stream closes at the end of the statement, so the text is on disk before the
    // engine looks for it.
    std::ofstream(dir / "sounds" / "broken.json")
        << R"({"tones": [{"wave": "sine", "frequency": 440, "duration": "long"}]})";
    std::ofstream(dir / "sounds" / "garbled.json") << "{ not json";
    {
        engine::testing::HarnessOptions o;
        o.assetsDir = dir;
        Harness h(o);
        AudioClip broken = AudioClip::load("broken");
        AudioClip garbled = AudioClip::load("garbled");
        EXPECT_FALSE(broken);
        EXPECT_FALSE(garbled);
        // The path leads to the value at fault: the first tone's duration, which is text where a
        // number belongs.
        EXPECT_TRUE(h.logged(LogLevel::Error, "broken.json: /tones/0/duration"));
        EXPECT_TRUE(h.logged(LogLevel::Warning, "garbled"));
    }
    std::filesystem::remove_all(dir);
}

} // namespace

// The player's music and effects volumes: a looping clip is music unless its source names
// a bus; one-shots are effects; a change reaches what is already sounding.
TEST_F(AudioSourceTest, BusVolumesScaleWhatEachSourcePlays) {
    // Holds a source's JSON fields and the bus its clip must end up on.
    struct Case {
        const char* fields;
        AudioBus heardOn;
    };
    // The first two leave the bus to the loop flag; the last two name the opposite of what that
    // flag would give, so the name has to win.
    const Case cases[] = {
        {R"("clip": "sound:menu_music", "loop": true, "volume": 0.8)", AudioBus::Music},
        {R"("clip": "sound:time_up", "volume": 0.8)", AudioBus::Effects},
        {R"("clip": "sound:menu_music", "loop": true, "volume": 0.8, "bus": "Effects")",
         AudioBus::Effects},
        {R"("clip": "sound:time_up", "volume": 0.8, "bus": "Music")", AudioBus::Music},
    };
    AudioSystem* audio = AudioSystem::current();
    ASSERT_NE(audio, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        AudioSource& s = load(c.fields);
        // Both buses go back to full because a round leaves the other one lowered. After the first
        // case Effects is still at 0.25, and the second would start at 0.2 instead of 0.8.
        audio->setBusVolume(AudioBus::Music, 1);
        audio->setBusVolume(AudioBus::Effects, 1);
        h.runFrames(1);
        s.play();
        EXPECT_EQ(s.clipBus(), c.heardOn);
        EXPECT_FLOAT_EQ(s.heardVolume(), 0.8f);
        audio->setBusVolume(AudioBus::Music, 0.5f);
        audio->setBusVolume(AudioBus::Effects, 0.25f);
        h.runFrames(1);
        // The buses get different values so that the result tells which one applied: 0.8 * 0.5 =
        // 0.4 on Music, 0.8 * 0.25 = 0.2 on Effects.
        EXPECT_FLOAT_EQ(s.heardVolume(), c.heardOn == AudioBus::Music ? 0.4f : 0.2f);
        // Silenced, not stopped: turning it up again is heard at once.
        audio->setBusVolume(c.heardOn, 0);
        EXPECT_TRUE(s.isPlaying());
        EXPECT_EQ(s.heardVolume(), 0.0f);
        audio->setBusVolume(c.heardOn, 1);
        EXPECT_FLOAT_EQ(s.heardVolume(), 0.8f);
        // Removes this round's objects, leaving the path "Audio/Sfx" to the next round's scene.
        destroy(*h.find("Audio"));
        h.runFrames(1);
    }
}

TEST_F(AudioSourceTest, BusVolumesAreHeldToTheirRange) {
    AudioSystem* audio = AudioSystem::current();
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->busVolume(AudioBus::Music), 1.0f); // full until the player sets it
    // Values outside 0 to 1 are held to the nearer end. NaN compares false with everything, so an
    // ordinary range check can miss it; here it has to come out as full volume.
    const std::pair<float, float> cases[] = {
        {-0.5f, 0}, {0.3f, 0.3f}, {7, 1}, {std::numeric_limits<float>::quiet_NaN(), 1}};
    for (auto [given, kept] : cases) {
        audio->setBusVolume(AudioBus::Effects, given);
        EXPECT_EQ(audio->busVolume(AudioBus::Effects), kept) << given;
        // Asking for Auto gives the Effects volume. Music stays at 1 throughout, so the cases that
        // keep 0 and 0.3 tell the two apart.
        EXPECT_EQ(audio->busVolume(AudioBus::Auto), kept);
    }
}

TEST_F(AudioSourceTest, AnUnknownBusIsAnErrorNamingTheChoices) {
    std::string scene = R"({"objects": [{"name": "A", "components": [
        {"type": "AudioSource", "bus": "Voice"}]}]})";
    std::string err = h.loadSceneText(scene);
    EXPECT_NE(err.find("Music"), std::string::npos) << err;
}
