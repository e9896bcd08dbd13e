// Preferences survive a crash: a writer process is killed at random moments while it
// writes, and the file must always load and hold every value whose flush had returned.
#include "engine/prefs/PrefsStore.hpp"

#include "TempDir.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using engine::PrefsStore;
using prefs_test::TempDir;
namespace fs = std::filesystem;

enum WriterExit { LoadFailed = 3, FlushFailed = 4, PipeFailed = 5, RanOut = 6 };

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
        EXPECT_EQ(entry.path().filename(), "prefs.json")
            << "no file was kept aside and no temporary outlived a load";
    }
}

} // namespace
