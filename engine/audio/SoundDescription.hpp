// SoundDescription: what assets/sounds/<name>.json says a clip is made of — single tones
// and sequenced tracks of notes — as plain data for the synthesiser. The file is checked
// and read into it by detail/SoundJson.hpp, inside the audio module.
//
// A description:
//   { "sampleRate": 22050, "gain": 1, "length": 2, "loop": true,
//     "tones":  [ { "wave": "sine", "frequency": "A5", "slideTo": 440, "start": 0,
//                   "duration": 0.1, "volume": 0.5,
//                   "envelope": { "attack": 0.005, "decay": 0.05, "sustain": 0.6,
//                                 "release": 0.05 } } ],
//     "tracks": [ { "wave": "square", "tempo": 120, "stepBeats": 0.5, "repeat": 2,
//                   "gate": 0.8, "notes": "C4 E4 G4 - | C5 . G4 ." } ] }
// Waves: sine, square (with "duty"), triangle, saw, noise (with "lowpass" in Hz).
// In a track each token is one step: a note name ("C4", "F#3", "Bb2") or a frequency in
// Hz, "-" holds the previous note one step longer, "." is a rest, "|" is ignored; for a
// noise track any other token ("x") is a hit. A track's "slide" is the frequency each note
// ends at, as a factor of its start (0.4 for a kick drum).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class Waveform { Sine, Square, Triangle, Saw, Noise };

// Linear attack, decay to the sustain level, held while the note is held, linear release.
struct Envelope {
    float attack = 0.005f; // seconds
    float decay = 0;       // seconds
    float sustain = 1;     // level, 0..1
    float release = 0.02f; // seconds, after the note is let go
};

// Pitch wobble.
struct Vibrato {
    float rate = 0;  // cycles per second
    float depth = 0; // fraction of the frequency
};

// The voice settings that tones and tracks share.
struct Voice {
    Waveform wave = Waveform::Sine;
    float volume = 0.5f; // 0..1
    float duty = 0.5f;   // square waves: share of the cycle spent high
    float lowpass = 0;   // Hz; 0 leaves the sound unfiltered
    Envelope envelope;
    Vibrato vibrato;
};

// One note: held from `start` for `duration` seconds, then released.
struct Tone {
    Voice voice;
    float start = 0;     // seconds from the clip's start
    float duration = 0;  // seconds the note is held
    float frequency = 0; // Hz at the start
    float slideTo = 0;   // Hz at the end of `duration`; 0 keeps the frequency
};

struct SoundDescription {
    int sampleRate = 22050;  // samples per second
    float gain = 1;          // applied to the mix
    float length = 0;        // seconds; 0: until the last note has faded
    bool loop = false;       // tails past `length` wrap to the start, for seamless loops
    std::vector<Tone> tones; // tracks are expanded into tones
};

struct SoundParse {
    SoundDescription sound;
    std::string error; // empty when the description is good; else the JSON path and reason
    [[nodiscard]] bool ok() const { return error.empty(); }
};

// A note name ("A4", "C#5", "Eb3") or a number in Hz; 0 when it is neither.
[[nodiscard]] float noteFrequency(std::string_view note);

} // namespace engine
