// Sound descriptions: checking, track expansion, synthesis, and the game's own sounds.
#include "engine/audio/AudioClip.hpp"
#include "engine/audio/SoundDescription.hpp"
#include "engine/audio/Synthesizer.hpp"
#include "engine/audio/WaveFile.hpp"
#include "engine/audio/detail/SoundJson.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

using namespace engine;
using nlohmann::json;

namespace {

// For descriptions that should be valid: a parse error fails the test with its text, but the
// caller still goes on with whatever was parsed. Text that is not JSON at all throws before that.
SoundDescription parse(const char* text) {
    SoundParse p = parseSoundDescription(json::parse(text));
    EXPECT_TRUE(p.ok()) << p.error;
    return p.sound;
}

// Largest absolute sample from one time up to, but not including, another, in seconds. The default
// end lies far past any sound, so the buffer's size is the real limit. A range with no samples
// gives 0, the same as silence.
float peak(const SampleBuffer& b, double from = 0, double to = 1e9) {
    float m = 0;
    for (std::size_t i = std::size_t(from * b.sampleRate);
         i < b.samples.size() && double(i) < to * b.sampleRate; ++i)
        m = std::max(m, std::abs(b.samples[i]));
    return m;
}

TEST(SoundDescription, NoteNamesGiveEqualTemperedFrequencies) {
    // Each semitone multiplies by the twelfth root of two from A4 at 440 Hz: C4 is nine below, so
    // 440 * 2^(-9/12) = 261.6256. C# and Db are the same key, lower case is accepted, and a plain
    // number is taken as hertz.
    const std::pair<const char*, float> notes[] = {
        {"A4", 440.0f},     {"A5", 880.0f},     {"A3", 220.0f},     {"C4", 261.6256f},
        {"C#4", 277.1826f}, {"Db4", 277.1826f}, {"Bb3", 233.0819f}, {"E2", 82.40689f},
        {"a4", 440.0f},     {"1000", 1000.0f},  {"27.5", 27.5f}};
    // The tolerance grows with the pitch, so low and high notes are held to the same relative
    // accuracy.
    for (auto [name, hz] : notes)
        EXPECT_NEAR(noteFrequency(name), hz, hz * 1e-5f) << name;
    // Zero is the answer for text that is no note: a missing octave, a second octave digit or
    // trailing letters all count.
    for (const char* bad : {"", "H4", "A", "A44", "C#", "x", "12a"})
        EXPECT_EQ(noteFrequency(bad), 0.0f) << bad;
}

TEST(SoundDescription, BrokenDescriptionsNameTheirPathAndReason) {
    // The paths are JSON pointers, with list places counted from 0, while the steps of a track's
    // notes count from 1: in "C4 Q4" the bad one is step 2.
    const std::pair<const char*, const char*> cases[] = {
        {R"([1, 2])", "/: expected an object"},
        {R"({})", "at least one tone"},
        {R"({"tones": {}})", "/tones: expected a list"},
        {R"({"tones": [{"wave": "sin", "frequency": 440, "duration": 1}]})",
         "/tones/0/wave: unknown wave \"sin\""},
        {R"({"tones": [{"frequency": 440, "duraton": 1}]})", "/tones/0/duraton: unknown key"},
        {R"({"tones": [{"frequency": 440}]})", "/tones/0: a tone needs a \"duration\""},
        {R"({"tones": [{"duration": 1}]})", "/tones/0: a tone needs a \"frequency\""},
        {R"({"tones": [{"frequency": "H2", "duration": 1}]})", "/tones/0/frequency"},
        {R"({"tones": [{"frequency": 440, "duration": 1, "volume": 3}]})",
         "/tones/0/volume: expected a number from 0 to 1"},
        {R"({"tones": [{"frequency": 440, "duration": 1, "envelope": {"attack": -1}}]})",
         "/tones/0/envelope/attack"},
        {R"({"tones": [{"frequency": 440, "duration": 1}], "tracks": [{"notes": "C4 Q4"}]})",
         "/tracks/0/notes: step 2 \"Q4\""},
        {R"({"tracks": [{"tempo": 120}]})", "/tracks/0: a track needs \"notes\""},
        {R"({"tracks": [{"notes": "C4", "repeat": 0}]})", "/tracks/0/repeat"},
        {R"({"loop": true, "tones": [{"frequency": 440, "duration": 1}]})",
         "/length: a looping sound needs"},
        {R"({"tones": [{"frequency": 440, "duration": 1000}]})", "/tones/0/duration"},
        {R"({"sampleRate": 100, "tones": [{"frequency": 440, "duration": 1}]})", "/sampleRate"},
    };
    // Every text here is valid JSON, so each error comes from the description's own checks. The
    // expected part may stand anywhere in the message.
    for (auto [text, expected] : cases) {
        SoundParse p = parseSoundDescription(json::parse(text));
        EXPECT_FALSE(p.ok()) << text;
        EXPECT_NE(p.error.find(expected), std::string::npos) << text << " gave: " << p.error;
    }
}

TEST(SoundDescription, TracksExpandIntoTimedNotes) {
    SoundDescription s = parse(R"({"tracks": [{"wave": "square", "tempo": 120,
        "stepBeats": 0.5, "gate": 0.5, "repeat": 2, "transpose": 12, "slide": 0.5,
        "notes": "C4 - E4 . | G4"}]})");
    // A step is half a beat at 120 beats a minute: 0.25 s. Five steps a pattern.
    ASSERT_EQ(s.tones.size(), 6u);
    // The dash holds C4 for a second step, and the gate cuts half a step from the end: 1.5 * 0.25
    // = 0.375 s. E4 takes one step, so 0.125 s, and starts at step 2, 0.5 s. The dot is a silent
    // step and the bar line takes no time, so G4 starts at 1.0 s and the repeat at 1.25 s.
    // Transposing by 12 doubles each pitch, C4 becoming 523.2511, and the slide ends at half of
    // that.
    const struct {
        float start, duration, frequency;
    } expected[] = {{0.0f, 0.375f, 523.2511f},  {0.5f, 0.125f, 659.2551f},
                    {1.0f, 0.125f, 783.9909f},  {1.25f, 0.375f, 523.2511f},
                    {1.75f, 0.125f, 659.2551f}, {2.25f, 0.125f, 783.9909f}};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_NEAR(s.tones[i].start, expected[i].start, 1e-5f) << i;
        EXPECT_NEAR(s.tones[i].duration, expected[i].duration, 1e-5f) << i;
        EXPECT_NEAR(s.tones[i].frequency, expected[i].frequency, 1e-2f) << i;
        EXPECT_NEAR(s.tones[i].slideTo, expected[i].frequency * 0.5f, 1e-2f) << i;
        EXPECT_EQ(s.tones[i].voice.wave, Waveform::Square);
    }
}

TEST(Synthesizer, EnvelopeRisesDecaysHoldsAndReleases) {
    // The second argument of envelopeLevel is how long the note is held and the third the time
    // since it began. Held for 1 s, the level at 0.2 is halfway down the decay from 1 to 0.5, so
    // 0.75, and at 1.2 halfway through the release, so 0.25.
    Envelope e{.attack = 0.1f, .decay = 0.2f, .sustain = 0.5f, .release = 0.4f};
    const std::pair<float, float> points[] = {
        {-0.1f, 0},   {0, 0},       {0.05f, 0.5f}, {0.1f, 1}, {0.2f, 0.75f}, {0.3f, 0.5f},
        {0.9f, 0.5f}, {1.0f, 0.5f}, {1.2f, 0.25f}, {1.4f, 0}, {2.0f, 0}};
    for (auto [t, level] : points)
        EXPECT_NEAR(envelopeLevel(e, 1.0f, t), level, 1e-5f) << t;
    // Let go during the attack: the release starts from where the level got to.
    EXPECT_NEAR(envelopeLevel(e, 0.05f, 0.25f), 0.5f * 0.5f, 1e-5f);
}

TEST(Synthesizer, RendersTheRightLengthAndPitchDeterministically) {
    SoundDescription s = parse(R"({"sampleRate": 22050, "tones": [{"wave": "sine",
        "frequency": 441, "start": 0.5, "duration": 1, "volume": 0.8,
        "envelope": {"attack": 0, "release": 0.25}}]})");
    SampleBuffer b = synthesize(s);
    // Half a second of silence, one second held and the 0.25 s release make 1.75 s.
    EXPECT_NEAR(b.length(), 1.75, 1e-4);
    EXPECT_EQ(peak(b, 0, 0.49), 0.0f);           // silence before the note
    // One cycle is 22050 / 441 = 50 samples, so some sample lies within half a step of each crest
    // and reaches at least 0.998 of it, about 0.798.
    EXPECT_NEAR(peak(b, 0.5, 1.5), 0.8f, 5e-3f); // samples fall near, not on, the crest
    // 441 Hz: 441 rising zero crossings in the held second.
    int crossings = 0;
    // Each sample is compared with the one before, so the count starts at the note's second
    // sample. A crossing right at either edge may be missed or gained, hence the tolerance of 1.
    for (std::size_t i = 22050 / 2 + 1; i < 22050 * 3 / 2; ++i)
        crossings += b.samples[i - 1] < 0 && b.samples[i] >= 0;
    EXPECT_NEAR(crossings, 441, 1);
    EXPECT_EQ(synthesize(s).samples, b.samples);
}

TEST(Synthesizer, NoiseIsTheSameOnEveryRender) {
    // Noise has no pitch, so this tone may leave out the frequency that other tones must give.
    SoundDescription s =
        parse(R"({"tones": [{"wave": "noise", "lowpass": 2000, "duration": 0.2}]})");
    SampleBuffer a = synthesize(s), b = synthesize(s);
    EXPECT_EQ(a.samples, b.samples);
    // Two silent buffers would also be equal, so this makes sure the filtered noise can be heard.
    EXPECT_GT(peak(a), 0.05f);
}

TEST(Synthesizer, LoopingSoundsWrapTheirTailsToTheStart) {
    // The text doubles as a printf format, so it may hold no percent sign but the one for the loop
    // flag. The tone runs from 0.9 to 1.2 s in a sound of 1 s, which leaves 0.2 s past the end.
    const char* text = R"({"length": 1, "loop": %s, "tones": [{"wave": "sine",
        "frequency": 440, "start": 0.9, "duration": 0.3, "envelope": {"release": 0}}]})";
    char looping[512], once[512];
    std::snprintf(looping, sizeof looping, text, "true");
    std::snprintf(once, sizeof once, text, "false");
    SampleBuffer l = synthesize(parse(looping)), o = synthesize(parse(once));
    EXPECT_EQ(l.samples.size(), o.samples.size());
    // When looping, those 0.2 s are mixed in at the start, and this window lies inside them.
    // Without the loop the same stretch stays silent.
    EXPECT_GT(peak(l, 0, 0.15), 0.4f);
    EXPECT_EQ(peak(o, 0, 0.15), 0.0f);
}

TEST(Synthesizer, MixIsClampedAndGainApplies) {
    SampleBuffer b = synthesize(parse(R"({"gain": 4, "tones": [
        {"wave": "square", "frequency": 100, "duration": 0.1, "volume": 1}]})"));
    // A full-volume square wave times a gain of 4 would reach 4, so a peak of exactly 1 shows the
    // limit at work.
    EXPECT_EQ(peak(b), 1.0f);
    auto wav = encodeWav(b);
    // The WAV header takes 44 bytes and each sample two, so 100 samples would give 244 bytes.
    ASSERT_EQ(wav.size(), 44 + b.samples.size() * 2);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 12), "WAVE");
}

TEST(GameSounds, EverySoundTheGameNeedsIsThereAndPlaysCleanly) {
    const std::filesystem::path dir = std::filesystem::path(FUSETAG_ASSETS_DIR) / "sounds";
    const std::set<std::string> needed = {
        "tick",     "go",    "bomb_pass", "time_up",    "hit1",        "hit2",     "hit3",
        "cutscene", "click", "popup",     "menu_music", "match_music", "run_music"};
    std::set<std::string> found;
    // Every description in the directory is checked, even one not in the needed list. The names
    // are collected on the way so that missing ones can be told at the end.
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".json")
            continue;
        const std::string name = entry.path().stem().string();
        found.insert(name);
        std::ifstream in(entry.path());
        std::string error;
        auto clip = synthesizeClip(name, json::parse(in), error);
        ASSERT_TRUE(clip) << name << ": " << error;
        const SampleBuffer& b = clip->buffer();
        EXPECT_DOUBLE_EQ(clip->length(), b.length()) << name << ": length before synthesis";
        EXPECT_GT(peak(b), 0.2f) << name << " is nearly silent";
        // Synthesis limits samples to 1, so a peak below that means no part of the mix was cut
        // off.
        EXPECT_LT(peak(b), 1.0f) << name << " clips";
        // The name decides the rule: music must loop and last over 4 seconds, and any other sound
        // must stay under 3.
        if (name.find("music") != std::string::npos) {
            EXPECT_TRUE(clip->loops) << name;
            EXPECT_GT(b.length(), 4.0) << name;
        } else {
            EXPECT_LT(b.length(), 3.0) << name;
        }
    }
    for (const auto& n : needed)
        EXPECT_TRUE(found.count(n)) << "missing assets/sounds/" << n << ".json";
}

} // namespace
