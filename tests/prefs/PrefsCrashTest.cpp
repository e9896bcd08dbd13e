// Preferences survive a crash. A store's writer, and the game itself (an engine whose
// frames change preferences), are killed at random moments and before each step of a
// write; after each kill the next launch must load cleanly and hold every change up to
// the last frame whose end-of-frame write had returned, and nothing of a frame by halves.
#include "engine/core/base/Log.hpp"
#include "engine/core/frame/Engine.hpp"
#include "engine/core/frame/Subsystem.hpp"
#include "engine/prefs/PrefsStore.hpp"
#include "engine/services/PlayerPrefs.hpp"

#include "TempDir.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using engine::PrefsStore;
using engine::PrefValue;
using engine::WriteStep;
using prefs_test::TempDir;
namespace fs = std::filesystem;

enum WriterExit { LoadFailed = 3, FlushFailed = 4, PipeFailed = 5, RanOut = 6, Finished = 7 };

// The child: sets "k<i>" = i from `first` on, flushing after each, and reports i on the
// pipe once the flush has returned. Never returns.
[[noreturn]] void runWriter(const fs::path& file, int first, int ackFd) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    PrefsStore store(file);
    if (!store.load().ok) {
        ::_exit(LoadFailed);
    }
    for (int i = first; i < first + 1'000'000; ++i) {
        store.set("k" + std::to_string(i), i);
        if (!store.flush().empty()) {
            ::_exit(FlushFailed);
        }
        if (::write(ackFd, &i, sizeof i) != static_cast<ssize_t>(sizeof i)) {
            ::_exit(PipeFailed);
        }
    }
    ::_exit(RanOut);
}

// Reads one acknowledgement; false at the end of the pipe or after `timeoutMs`.
bool readAck(int fd, int& value, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    int ready = ::poll(&p, 1, timeoutMs);
    if (ready <= 0) {
        return false;
    }
    // Writes of up to PIPE_BUF bytes are atomic, so a value never arrives in pieces.
    return ::read(fd, &value, sizeof value) == static_cast<ssize_t>(sizeof value);
}

TEST(PrefsCrash, FileSurvivesAWriterKilledAtRandomMoments) {
    TempDir dir;
    const fs::path file = dir / "prefs.json";
    std::mt19937 random(20240613); // the moments differ run to run anyway; the check does not
    std::uniform_int_distribution<int> pauseMicros(0, 20000);

    constexpr int kRounds = 40;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int acknowledged = -1; // the highest index whose flush returned, over all rounds
    for (int round = 0; round < kRounds && std::chrono::steady_clock::now() < deadline; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        const int first = acknowledged + 1;
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            runWriter(file, first, fds[1]);
        }
        ::close(fds[1]);

        // Let it get going, so the kill falls somewhere inside its write loop.
        int value = 0;
        bool started = readAck(fds[0], value, 10000);
        if (started) {
            std::this_thread::sleep_for(std::chrono::microseconds(pauseMicros(random)));
        }
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the writer stopped by itself with code "
            << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        ASSERT_TRUE(started) << "the writer acknowledged nothing within 10 s";

        int expected = first;
        do {
            ASSERT_EQ(value, expected) << "acknowledgements arrive in order";
            acknowledged = value;
            ++expected;
        } while (readAck(fds[0], value, 1000));
        ::close(fds[0]);

        PrefsStore store(file);
        auto result = store.load();
        ASSERT_TRUE(result.ok) << result.error;
        for (int i = 0; i <= acknowledged; ++i) {
            ASSERT_EQ(store.getInt("k" + std::to_string(i)), i) << "acknowledged value lost";
        }
        // At most the flush whose acknowledgement the kill cut off is there beyond them.
        EXPECT_LE(store.values().size(), static_cast<std::size_t>(acknowledged) + 2);
    }
    EXPECT_GT(acknowledged, kRounds) << "the writers got some work done";

    for (const auto& entry : fs::directory_iterator(dir.path())) {
        const fs::path name = entry.path().filename();
        EXPECT_TRUE(name == "prefs.json" || name == "prefs.json.journal")
            << name << ": no file was kept aside and no temporary outlived a load";
    }
}

// ---------------------------------------------------------------- the game

using Values = std::map<std::string, PrefValue, std::less<>>;

// A small journal, so that a few dozen frames fold it into the file several times.
constexpr std::size_t kJournalMinBytes = 400;

// The changes of frame `f`: a counter, a rotating key, now and then a text and a deletion.
void frameChanges(int f, const std::function<void(const std::string&, PrefValue)>& set,
                  const std::function<void(const std::string&)>& del) {
    set("frame", f);
    set("k" + std::to_string(f % 13), f);
    if (f % 4 == 0) {
        set("name", "frame " + std::to_string(f));
    }
    if (f % 6 == 0) {
        del("k" + std::to_string(f * 7 % 13));
    }
}

Values expectedAfter(int frames) {
    Values values;
    for (int f = 1; f <= frames; ++f) {
        frameChanges(
            f, [&](const std::string& k, PrefValue v) { values.insert_or_assign(k, std::move(v)); },
            [&](const std::string& k) { values.erase(k); });
    }
    return values;
}

// Makes each frame's changes from inside the frame, as the game's components do.
class FrameChanger : public engine::Subsystem {
public:
    explicit FrameChanger(int first) : next_(first) {}
    void beforeUpdate() override {
        frameChanges(
            next_++,
            [](const std::string& k, PrefValue v) {
                if (const auto* i = std::get_if<std::int32_t>(&v)) {
                    engine::PlayerPrefs::setInt(k, *i);
                } else {
                    engine::PlayerPrefs::setString(k, std::get<std::string>(v));
                }
            },
            [](const std::string& k) { engine::PlayerPrefs::deleteKey(k); });
    }

private:
    int next_;
};

// The game: launches on `file`, goes on from the frame stored there and runs `frames`
// frames, sending each frame's number once the frame (and so its write) has ended. With
// `killAtStep` > 0 it kills itself just before that step of writing; with 0 it sends the
// steps it takes as well, as -1 - step. Never returns.
[[noreturn]] void runGame(const fs::path& file, int frames, long killAtStep, int ackFd) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    auto store = std::make_unique<PrefsStore>(file);
    store->setJournalMinBytes(kJournalMinBytes);
    long steps = 0;
    store->setWriteStepHook([&](WriteStep s) {
        if (++steps == killAtStep) {
            ::raise(SIGKILL);
        }
        if (killAtStep == 0) {
            int code = -1 - static_cast<int>(s);
            (void)!::write(ackFd, &code, sizeof code);
        }
    });
    engine::EngineSettings settings;
    settings.prefs = std::move(store);
    settings.echoLog = false;
    engine::Engine engine(std::move(settings));
    if (!engine::Log::lines().empty()) {
        ::_exit(LoadFailed); // the launch had something to say: not a clean start
    }
    const int first = engine::PlayerPrefs::getInt("frame") + 1;
    engine.addSubsystem(std::make_unique<FrameChanger>(first));
    for (int f = first; f < first + frames; ++f) {
        engine.runFrame();
        if (!engine::Log::lines().empty()) {
            ::_exit(FlushFailed);
        }
        if (::write(ackFd, &f, sizeof f) != static_cast<ssize_t>(sizeof f)) {
            ::_exit(PipeFailed);
        }
    }
    ::_exit(Finished);
}

struct GameRun {
    int status = 0;
    int lastFrame = 0;              // the last frame acknowledged, 0 for none
    std::vector<WriteStep> steps{}; // the steps taken, when not told to kill itself
};

// Runs the game in a child; kills it after `killAfter` unless it kills itself first.
GameRun runChild(const fs::path& file, int frames, long killAtStep,
                 std::chrono::microseconds killAfter = std::chrono::microseconds::max()) {
    GameRun run;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe";
        return run;
    }
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        runGame(file, frames, killAtStep, fds[1]);
    }
    ::close(fds[1]);
    const bool timed = killAfter != std::chrono::microseconds::max();
    if (timed) {
        int value = 0;
        if (readAck(fds[0], value, 10000)) { // it runs: let it get into its frames
            std::this_thread::sleep_for(killAfter);
            ::kill(pid, SIGKILL);
            if (value > 0) {
                run.lastFrame = value;
            }
        }
    }
    int value = 0;
    while (readAck(fds[0], value, 10000)) {
        if (value > 0) {
            run.lastFrame = value;
        } else {
            run.steps.push_back(static_cast<WriteStep>(-1 - value));
        }
    }
    ::close(fds[0]);
    ::kill(pid, SIGKILL); // in case it hangs
    ::waitpid(pid, &run.status, 0);
    return run;
}

bool killed(int status) {
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// The next launch after a crash: loads cleanly and holds a whole frame from `lastFrame`
// on, at most one further (the frame whose acknowledgement the kill cut off). Returns
// the frame it holds, or -1 with a failure recorded.
int launchAfterCrash(const fs::path& file, int lastFrame) {
    PrefsStore store(file);
    store.setJournalMinBytes(kJournalMinBytes);
    auto result = store.load();
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.warning, "");
    EXPECT_TRUE(result.keptAs.empty());
    const int frame = store.getInt("frame").value_or(0);
    EXPECT_TRUE(frame == lastFrame || frame == lastFrame + 1)
        << "holds frame " << frame << ", the last finished one was " << lastFrame;
    EXPECT_EQ(store.values(), expectedAfter(frame)) << "frame " << frame << " by halves";
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
        const fs::path name = entry.path().filename();
        EXPECT_TRUE(name == "prefs.json" || name == "prefs.json.journal")
            << name << " is left after a launch";
    }
    return ::testing::Test::HasFailure() ? -1 : frame;
}

// Killing is about processes, not disks, so a memory file system (where syncs are free)
// serves as well and keeps the test quick.
fs::path quickFolder() {
    std::error_code ec;
    return fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
}

TEST(GameCrash, KilledBeforeEachStepOfItsWritesTheNextLaunchLosesNothing) {
    constexpr int kFrames = 30;
    std::vector<WriteStep> steps;
    {
        TempDir dir(quickFolder());
        GameRun dry = runChild(dir / "prefs.json", kFrames, 0);
        ASSERT_TRUE(WIFEXITED(dry.status) && WEXITSTATUS(dry.status) == Finished) << dry.status;
        ASSERT_EQ(dry.lastFrame, kFrames);
        steps = dry.steps;
    }
    // The run goes through every kind of step: the first write, appends to a new
    // journal, and rewrites that fold it into the file.
    const std::set<WriteStep> kinds(steps.begin(), steps.end());
    EXPECT_EQ(kinds.size(), static_cast<std::size_t>(WriteStep::SyncJournal) + 1);
    EXPECT_GE(std::count(steps.begin(), steps.end(), WriteStep::RetireJournal), 3);

    for (std::size_t k = 1; k <= steps.size(); ++k) {
        static const char* const names[] = {"CreateTemporary", "WriteTemporary",  "SyncTemporary",
                                            "CloseTemporary",  "RenameTemporary", "SyncDirectory",
                                            "RetireJournal",   "OpenJournal",     "AppendJournal",
                                            "SyncJournal"};
        SCOPED_TRACE("killed before step " + std::to_string(k) + ", " +
                     names[static_cast<int>(steps[k - 1])]);
        TempDir dir(quickFolder());
        const fs::path file = dir / "prefs.json";
        GameRun run = runChild(file, kFrames, static_cast<long>(k));
        ASSERT_TRUE(killed(run.status)) << run.status;
        const int frame = launchAfterCrash(file, run.lastFrame);
        ASSERT_GE(frame, 0);
        // And the game goes on from there as if nothing had happened.
        GameRun next = runChild(file, 10, -1);
        ASSERT_TRUE(WIFEXITED(next.status) && WEXITSTATUS(next.status) == Finished)
            << "the launch after the crash: " << next.status;
        ASSERT_EQ(next.lastFrame, frame + 10);
        ASSERT_EQ(launchAfterCrash(file, frame + 10), frame + 10);
    }
}

TEST(GameCrash, KilledAtRandomMomentsTheNextLaunchLosesNothing) {
    TempDir dir; // the real disk, syncs and all
    const fs::path file = dir / "prefs.json";
    std::mt19937 random(20261224);
    std::uniform_int_distribution<int> pauseMicros(0, 30000);
    int frame = 0;
    for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        GameRun run = runChild(file, 1'000'000, -1, std::chrono::microseconds(pauseMicros(random)));
        ASSERT_TRUE(killed(run.status)) << run.status;
        ASSERT_GE(run.lastFrame, frame) << "it went on from where the last one stopped";
        frame = launchAfterCrash(file, run.lastFrame);
        ASSERT_GE(frame, 0);
    }
    EXPECT_GT(frame, 25) << "the game got some frames done";
}

} // namespace
