// Recording and replay (--record FILE, --replay FILE). A recording is JSON lines: a header
// with the format version and all the game needs to start the same way (seed, the
// preference file as it was, the options that change behaviour, the screen, the wall
// clock), then one line per frame with what came from outside the game in it (its
// measured duration in the window, the input events from the window or the input script,
// a resize, a quit, the ad service's decisions) and a short hash of each trace event, so
// a replay can say where it parts from the recorded game; the last line closes it.
#pragma once

#include "Options.hpp"

#include "engine/core/frame/Engine.hpp"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

namespace app {

// The recording format this build writes and the newest it reads. Version 2 records the
// frame each download landed in and each link's outcome; version 1 recordings play back
// with each download landing in the first frame after its start, as they were recorded.
inline constexpr int kRecordingVersion = 2;

// The largest recording --replay reads, in bytes.
inline constexpr std::size_t kMaxRecordingBytes = std::size_t(256) << 20;

class Recording {
public:
    virtual ~Recording() = default;

    // For --record or --replay in `options`: a recording that writes or one that plays
    // back (whose header replaces the options that change behaviour, and makes the run
    // headless); nullptr when neither is asked. A file that cannot be written, or a
    // recording that is broken or of a newer version, gives `error`.
    static std::unique_ptr<Recording> open(Options& options, std::string& error);

    // Before the engine is made: seed, clocks and, for a replay, screen and frame timing.
    // `prefsDir`: where the preference file is.
    virtual void configure(engine::EngineSettings& settings,
                           const std::filesystem::path& prefsDir) = 0;
    // Once the modules are in and before the first scene loads: taps input, the ad
    // service and the trace (a recording writes its header here).
    virtual void attach(engine::Engine& engine) = 0;
    // Around each frame; false: stop the run (the replay is over or has diverged).
    virtual bool beforeFrame() = 0;
    virtual bool afterFrame() = 0;
    // After the last frame, before the engine shuts down.
    virtual void endRun() = 0;
    // After the engine shut down: the exit code (0 when all is well), with its message
    // already written.
    virtual int finish() = 0;
};

} // namespace app
