/*
 * Turns a sound's JSON into a SoundDescription, checking keys, types and ranges.
 * parseSoundDescription reads the top-level settings, then sends each entry of "tones" to readTone
 * and each entry of "tracks" to readTrack, which expands its notes; both fill the one list
 * `sound.tones`. Each JSON object gets a Reader that keeps its first error, and later value reads
 * do nothing once it is set, so a run of them needs one check at the end. The first error ends the
 * parse and is returned as text with its path.
 */
#include "engine/audio/SoundDescription.hpp"

#include "engine/assets/AssetFiles.hpp"
#include "engine/audio/detail/SoundJson.hpp"

#include <cctype>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <sstream>

namespace engine {

namespace {

using Json = nlohmann::json;

// Longest clip a description may ask for: guards against a typo allocating gigabytes.
constexpr float maxSeconds = 120;

// Reads the keys of one JSON object, failing on anything it does not know, so a misspelt
// key is reported instead of silently ignored.
class Reader {
public:
    // Keeps a reference to `j`, so the JSON value must outlive the reader. `path` leads the error
    // messages, for example "/tracks/0"; the root's path is empty.
    Reader(const Json& j, std::string path) : j_(j), path_(std::move(path)) {}

    [[nodiscard]] const std::string& error() const { return error_; }
    [[nodiscard]] bool failed() const { return !error_.empty(); }
    [[nodiscard]] const std::string& path() const { return path_; }
    void fail(const std::string& where, const std::string& reason) {
        // The first error is kept, since later ones may only follow from it. The root's empty path
        // is shown as "/".
        if (error_.empty())
            error_ = (where.empty() ? "/" : where) + ": " + reason;
    }
    // Takes over the error of a nested reader as it stands.
    void adopt(const Reader& nested) {
        if (error_.empty())
            error_ = nested.error_;
    }

    // Call this before reading values: a value that is not an object would otherwise look like one
    // with every key absent, and keep all defaults.
    bool checkObject(std::initializer_list<std::string_view> known) {
        if (!j_.is_object()) {
            fail(path_, "expected an object");
            return false;
        }
        for (const auto& [key, value] : j_.items()) {
            bool found = false;
            for (auto k : known)
                found = found || k == key;
            if (!found) {
                std::string names;
                for (auto k : known)
                    names += (names.empty() ? "" : ", ") + std::string(k);
                fail(path_ + "/" + key, "unknown key (known: " + names + ")");
                return false;
            }
        }
        return true;
    }

    // A number within [lo, hi]; `v` keeps its default when the key is absent.
    void number(const char* key, float& v, float lo, float hi) {
        if (failed() || !j_.contains(key))
            return;
        const Json& x = j_[key];
        std::string where = path_ + "/" + key;
        if (!x.is_number())
            return fail(where, "expected a number, got " + jsonExcerpt(x));
        float f = x.get<float>();
        // Written as a negated test so that NaN, which fails both comparisons, is refused too.
        if (!(f >= lo && f <= hi)) {
            std::ostringstream s;
            s << "expected a number from " << lo << " to " << hi << ", got " << jsonExcerpt(x);
            return fail(where, s.str());
        }
        v = f;
    }

    void integer(const char* key, int& v, int lo, int hi) {
        if (failed() || !j_.contains(key))
            return;
        const Json& x = j_[key];
        std::string where = path_ + "/" + key;
        if (!x.is_number_integer() || x.get<long long>() < lo || x.get<long long>() > hi)
            return fail(where, "expected a whole number from " + std::to_string(lo) + " to " +
                                   std::to_string(hi) + ", got " + jsonExcerpt(x));
        v = x.get<int>();
    }

    void boolean(const char* key, bool& v) {
        if (failed() || !j_.contains(key))
            return;
        if (!j_[key].is_boolean())
            return fail(path_ + "/" + key, "expected true or false, got " + jsonExcerpt(j_[key]));
        v = j_[key].get<bool>();
    }

    // A frequency: Hz, or a note name.
    void frequency(const char* key, float& v) {
        if (failed() || !j_.contains(key))
            return;
        const Json& x = j_[key];
        std::string where = path_ + "/" + key;
        // Stays 0 for other JSON types and for text that noteFrequency cannot read, so the one
        // range test below refuses them all.
        float f = 0;
        if (x.is_number())
            f = x.get<float>();
        else if (x.is_string())
            f = noteFrequency(x.get<std::string>());
        if (!(f > 0 && f < 20000))
            return fail(where, "expected a frequency in Hz (above 0, below 20000) or a note "
                               "name such as \"A4\", got " +
                                   jsonExcerpt(x));
        v = f;
    }

    void string(const char* key, std::string& v) {
        if (failed() || !j_.contains(key))
            return;
        if (!j_[key].is_string())
            return fail(path_ + "/" + key, "expected a string, got " + jsonExcerpt(j_[key]));
        v = j_[key].get<std::string>();
    }

    [[nodiscard]] const Json& json() const { return j_; }

private:
    const Json& j_;
    std::string path_;
    std::string error_;
};

bool readWave(Reader& r, Waveform& wave) {
    // Without a "wave" the voice keeps the one it has. A false result means the error is already
    // set in `r`.
    if (!r.json().contains("wave"))
        return true;
    std::string name;
    r.string("wave", name);
    if (r.failed())
        return false;
    static constexpr std::pair<std::string_view, Waveform> waves[] = {
        {"sine", Waveform::Sine},
        {"square", Waveform::Square},
        {"triangle", Waveform::Triangle},
        {"saw", Waveform::Saw},
        {"noise", Waveform::Noise}};
    for (const auto& [n, w] : waves)
        if (n == name) {
            wave = w;
            return true;
        }
    r.fail(r.path() + "/wave",
           "unknown wave \"" + name + "\" (one of sine, square, triangle, saw, noise)");
    return false;
}

// Reads the keys that tones and tracks share. A key added here must also go into the checkObject
// lists of readTone and readTrack, which would otherwise refuse it as unknown.
void readVoice(Reader& r, Voice& v) {
    if (!readWave(r, v.wave))
        return;
    r.number("volume", v.volume, 0, 1);
    r.number("duty", v.duty, 0.01f, 0.99f);
    r.number("lowpass", v.lowpass, 0, 20000);
    if (r.failed())
        return;
    // Indexing a const JSON object requires the key to exist, so contains() comes first. The
    // nested reader has its own error, which adopt() must carry over or it would be lost.
    if (r.json().contains("envelope")) {
        Reader e(r.json()["envelope"], r.path() + "/envelope");
        if (e.checkObject({"attack", "decay", "sustain", "release"})) {
            e.number("attack", v.envelope.attack, 0, 10);
            e.number("decay", v.envelope.decay, 0, 10);
            e.number("sustain", v.envelope.sustain, 0, 1);
            e.number("release", v.envelope.release, 0, 10);
        }
        r.adopt(e);
    }
    if (r.json().contains("vibrato")) {
        Reader e(r.json()["vibrato"], r.path() + "/vibrato");
        if (e.checkObject({"rate", "depth"})) {
            e.number("rate", v.vibrato.rate, 0, 100);
            e.number("depth", v.vibrato.depth, 0, 1);
        }
        r.adopt(e);
    }
}

// Returns the error text, empty on success. On an error `t` may be partly filled.
std::string readTone(const Json& j, const std::string& path, Tone& t) {
    Reader r(j, path);
    if (!r.checkObject({"wave", "volume", "duty", "lowpass", "envelope", "vibrato", "start",
                        "duration", "frequency", "slideTo"}))
        return r.error();
    readVoice(r, t.voice);
    r.number("start", t.start, 0, maxSeconds);
    r.number("duration", t.duration, 0, maxSeconds);
    r.frequency("frequency", t.frequency);
    r.frequency("slideTo", t.slideTo);
    if (!r.failed() && !j.contains("duration"))
        r.fail(path, "a tone needs a \"duration\" in seconds");
    // Noise is the one wave that may go without a frequency.
    if (!r.failed() && t.frequency <= 0 && t.voice.wave != Waveform::Noise)
        r.fail(path, "a tone needs a \"frequency\" (Hz or a note name)");
    return r.error();
}

std::vector<std::string> tokens(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string t;
    // A bar line standing alone is for the eye only: it takes no time and is not counted in the
    // step numbers of error messages.
    while (in >> t)
        if (t != "|")
            out.push_back(t);
    return out;
}

// Appends the track's notes to `out` as plain tones. Nothing is appended on an error, because
// every check comes before the final loop.
std::string readTrack(const Json& j, const std::string& path, std::vector<Tone>& out) {
    Reader r(j, path);
    if (!r.checkObject({"wave", "volume", "duty", "lowpass", "envelope", "vibrato", "start",
                        "tempo", "stepBeats", "repeat", "gate", "transpose", "slide", "notes"}))
        return r.error();
    Voice voice;
    readVoice(r, voice);
    float start = 0, tempo = 120, stepBeats = 0.5f, gate = 0.9f, transpose = 0, slide = 1;
    int repeat = 1;
    std::string notes;
    r.number("start", start, 0, maxSeconds);
    r.number("tempo", tempo, 1, 1000);
    r.number("stepBeats", stepBeats, 0.01f, 64);
    r.number("gate", gate, 0.01f, 1);
    r.number("transpose", transpose, -48, 48);
    r.number("slide", slide, 0.01f, 100);
    r.integer("repeat", repeat, 1, 256);
    r.string("notes", notes);
    if (r.failed())
        return r.error();
    if (!j.contains("notes"))
        return path + ": a track needs \"notes\"";

    // At the defaults, 60 / 120 * 0.5 gives 0.25 s per token.
    const float step = 60.0f / tempo * stepBeats; // seconds per token
    const auto toks = tokens(notes);
    // Twelve semitones double the frequency, so a transpose of 12 gives 2 and -12 gives 0.5.
    const float transposeFactor = std::pow(2.0f, transpose / 12.0f);

    // First pass: one tone per note, lengthened by the holds after it.
    struct Note {
        int step;
        int steps;
        float frequency;
    };
    std::vector<Note> pattern;
    for (std::size_t i = 0; i < toks.size(); ++i) {
        const std::string& t = toks[i];
        if (t == ".")
            continue;
        if (t == "-") {
            // A hold counts only when it directly follows the note or its earlier holds. In "C4 -
            // . -" the first hold makes the note 2 steps long; the last, at index 3, does not
            // match 0 + 2 and stays silent.
            if (!pattern.empty() && pattern.back().step + pattern.back().steps == int(i))
                ++pattern.back().steps;
            continue;
        }
        float f = 0;
        // For noise any other token is a hit, whatever its text, and its frequency stays 0.
        if (voice.wave != Waveform::Noise) {
            f = noteFrequency(t);
            if (f <= 0)
                return path + "/notes: step " + std::to_string(i + 1) + " \"" + t +
                       "\" is neither a note name, a frequency, \"-\" nor \".\"";
            f *= transposeFactor;
        }
        pattern.push_back({int(i), 1, f});
    }
    // Counts every token, rests and trailing holds included, so silence at the end of the pattern
    // is kept between repeats.
    const float patternSeconds = step * float(toks.size());
    // Checked before expanding, so the tone list stays bounded. Eight tokens of 0.25 s make 2 s:
    // 60 repeats from 0 just fit in 120 s, 61 are refused.
    if (start + patternSeconds * float(repeat) > maxSeconds)
        return path + ": the track lasts longer than " + std::to_string(int(maxSeconds)) +
               " seconds";
    for (int k = 0; k < repeat; ++k)
        for (const Note& n : pattern) {
            Tone t;
            t.voice = voice;
            // With 0.25 s steps and a 2 s pattern, the note at step 3 of the second pass starts at
            // 2 + 0.75 = 2.75 s. Held for 3 steps at a gate of 0.9, it lasts 0.25 * 2.9 = 0.725 s.
            t.start = start + patternSeconds * float(k) + step * float(n.step);
            // The gate shortens only the last step of a note, so held notes stay legato.
            t.duration = step * (float(n.steps) - 1.0f + gate);
            t.frequency = n.frequency;
            // `slide` is a ratio to the note's own frequency: 2 takes a 440 Hz note to 880 Hz. A
            // ratio of 1 leaves slideTo at 0.
            t.slideTo = slide != 1 ? n.frequency * slide : 0;
            out.push_back(t);
        }
    return {};
}

} // namespace

// Returns 0 for text it cannot read, so callers must treat 0 as a failure and not as a pitch.
float noteFrequency(std::string_view note) {
    if (note.empty())
        return 0;
    if (std::isdigit(static_cast<unsigned char>(note[0]))) {
        float hz = 0;
        auto [p, ec] = std::from_chars(note.data(), note.data() + note.size(), hz);
        // The whole text must be a number: "440" gives 440, "440Hz" gives 0.
        return ec == std::errc() && p == note.data() + note.size() ? hz : 0;
    }
    // Indexed by letter from A, but counted from C because octave numbers change at C: A is 9
    // semitones above the C of its octave.
    static constexpr int semitone[] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G from C
    char letter = char(std::toupper(static_cast<unsigned char>(note[0])));
    if (letter < 'A' || letter > 'G')
        return 0;
    int n = semitone[letter - 'A'];
    std::size_t i = 1;
    // Either '#' or 's' raises the note by a semitone. Only a 'b' after the letter is a flat, so
    // "b4" is the note B and "bb4" is B flat.
    if (i < note.size() && (note[i] == '#' || note[i] == 's')) {
        ++n;
        ++i;
    } else if (i < note.size() && note[i] == 'b') {
        --n;
        ++i;
    }
    // The octave is required: "A" or "C#" alone gives 0.
    if (i >= note.size())
        return 0;
    bool negative = false;
    if (note[i] == '-') {
        negative = true;
        ++i;
    }
    // Exactly one digit must remain and end the text, so octaves run from -9 to 9 and "A10" is
    // refused.
    if (i + 1 != note.size() || !std::isdigit(static_cast<unsigned char>(note[i])))
        return 0;
    int octave = (note[i] - '0') * (negative ? -1 : 1);
    // "Bb3" gives (3 + 1) * 12 + 10 = 58. A flat on C needs no special case: "Cb4" has n = -1 and
    // gives 59, the same as "B3".
    int midi = (octave + 1) * 12 + n; // C4 = 60, A4 = 69
    return 440.0f * std::pow(2.0f, float(midi - 69) / 12.0f);
}

// Check `error` before using `sound`, which holds whatever was read up to the failure.
SoundParse parseSoundDescription(const nlohmann::json& j) {
    SoundParse out;
    Reader r(j, "");
    if (!r.checkObject({"sampleRate", "gain", "length", "loop", "tones", "tracks", "comment"})) {
        out.error = r.error();
        return out;
    }
    SoundDescription& s = out.sound;
    r.integer("sampleRate", s.sampleRate, 8000, 48000);
    r.number("gain", s.gain, 0, 4);
    r.number("length", s.length, 0, maxSeconds);
    r.boolean("loop", s.loop);
    if (r.failed()) {
        out.error = r.error();
        return out;
    }
    for (const char* list : {"tones", "tracks"}) {
        if (!j.contains(list))
            continue;
        const Json& items = j[list];
        std::string path = std::string("/") + list;
        if (!items.is_array()) {
            out.error = path + ": expected a list";
            return out;
        }
        for (std::size_t i = 0; i < items.size(); ++i) {
            std::string itemPath = path + "/" + std::to_string(i);
            std::string e;
            // The second letter tells the two lists apart: 'o' in "tones", 'r' in "tracks". A tone
            // entry adds one tone, a track entry adds one for each note and repeat.
            if (list[1] == 'o') {
                Tone t;
                e = readTone(items[i], itemPath, t);
                s.tones.push_back(t);
            } else {
                e = readTrack(items[i], itemPath, s.tones);
            }
            if (!e.empty()) {
                out.error = e;
                return out;
            }
        }
    }
    // Also catches tracks that hold only rests, which parse without error but add no tones.
    if (s.tones.empty())
        out.error = "/: a sound needs at least one tone or one note in a track";
    if (s.loop && s.length <= 0 && out.error.empty())
        out.error = "/length: a looping sound needs its \"length\" in seconds";
    return out;
}

} // namespace engine
