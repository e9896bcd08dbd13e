// Downloads through the cache against a real HTTP server on the loopback interface: hits
// make no request, versions key the cache, and every kind of failed download leaves the
// cache exactly as it was, after which the next try succeeds. A cache that cannot be
// written, or holds something odd, costs the cache and never the bundle.
#include "LoopbackServer.hpp"

#include "engine/content/BundleDownload.hpp"
#include "engine/content/ContentSystem.hpp"
#include "engine/testing/Harness.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <map>
#include <signal.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace engine;
using fusetag_test::Answer;
using fusetag_test::LoopbackServer;
using fusetag_test::Route;

namespace {

// Exercises bundle downloads end to end: a worker thread fetches from a local server or a file,
// the result is delivered when a frame runs, and good bundles are kept in a cache folder keyed by
// address and version. The tests start a download, run frames until it is done, then compare the
// bundle, the log, the server's request count and the folder's contents. The download settings are
// shared by the downloads, so SetUp points them at the test's own folder and small limits, and a
// test changes them before it starts a fetch.
std::string bundleText(const std::string& name) {
    return R"({"name": ")" + name + R"(", "prefabs": {"Box": {"name": "Box"}}, "scenes": {}})";
}

class BundleDownloads : public ::testing::Test {
protected:
    // The process id and the test's name give each test its own folder, so tests running in
    // parallel do not see each other's entries. It is only named here; a download or the test
    // itself has to create it.
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("fusetag-bundles-" + std::to_string(::getpid()) + "-" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    LoopbackServer server;
    engine::testing::Harness h;

    void SetUp() override {
        ASSERT_EQ(h.loadSceneText(R"({"objects": []})"), "");
        DownloadSettings& s = BundleDownload::settings();
        s.cacheDir = dir;
        s.totalTimeout = 0.5f; // seconds: keeps the slow server's test short
        // The bundles from bundleText are far smaller than this, so a test goes over the limit
        // just by adding padding.
        s.maxBytes = 4096;
        server.route("/good.json", {Answer::Body, bundleText("good")});
    }
    // A test that cached nothing may have no folder, which remove_all accepts as nothing to
    // remove.
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Runs frames until the download is done, in real time (the worker thread's).
    std::shared_ptr<BundleDownload> wait(std::shared_ptr<BundleDownload> d) {
        // Frames have to run because a finished download is handed over only at a frame. The sleep
        // gives the worker real time, and the bound, at least five seconds in all, turns a stuck
        // download into a failure instead of an endless loop.
        for (int i = 0; i < 5000 && !d->isDone(); ++i) {
            h.runFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(d->isDone()) << d->url();
        return d;
    }
    std::shared_ptr<BundleDownload> fetch(const std::string& url, std::uint32_t version) {
        return wait(BundleDownload::start(url, version));
    }

    // Every file of the cache folder with its contents.
    std::map<std::string, std::string> cache() const {
        // Keyed by file name and holding the full contents, so comparing two snapshots with ==
        // finds added, removed and altered files alike.
        std::map<std::string, std::string> out;
        if (std::filesystem::exists(dir))
            for (const auto& e : std::filesystem::directory_iterator(dir)) {
                std::ifstream in(e.path(), std::ios::binary);
                std::ostringstream text;
                text << in.rdbuf();
                out[e.path().filename().string()] = text.str();
            }
        return out;
    }
};

TEST_F(BundleDownloads, AFetchIsDeliveredAtAFrameBoundaryAndCachedForItsVersion) {
    auto d = BundleDownload::start(server.url("/good.json"), 0);
    EXPECT_FALSE(d->isDone()); // not before the next frame, however fast the thread
    h.runFrames(1);
    // Fixed frame times wait for it at the boundary: always this frame, the same trace.
    EXPECT_TRUE(d->isDone());
    ASSERT_EQ(d->error(), "");
    ASSERT_TRUE(d->bundle());
    EXPECT_EQ(d->bundle()->name(), "good");
    EXPECT_FLOAT_EQ(d->progress(), 1);
    EXPECT_FALSE(d->fromCache());

    auto again = fetch(server.url("/good.json"), 0);
    EXPECT_TRUE(again->fromCache());
    EXPECT_EQ(again->bundle()->name(), "good");
    // The count is still 1 after two fetches, so the second was served without asking the server.
    EXPECT_EQ(server.requests("/good.json"), 1); // none for the hit
}

TEST_F(BundleDownloads, VersionsKeyTheCache) {
    // Three bundles at version 5 are cached under 0, 5 and 10; at version 6 the first is a
    // hit and the others (6 and 12) are fetched again.
    for (std::uint32_t v : {0u, 5u, 10u})
        EXPECT_FALSE(fetch(server.url("/good.json"), v)->fromCache());
    EXPECT_EQ(server.requests("/good.json"), 3);
    EXPECT_TRUE(fetch(server.url("/good.json"), 0)->fromCache());
    EXPECT_FALSE(fetch(server.url("/good.json"), 6)->fromCache());
    EXPECT_FALSE(fetch(server.url("/good.json"), 12)->fromCache());
    EXPECT_EQ(server.requests("/good.json"), 5);
    // Versions 0, 5, 10, 6 and 12 lie side by side: a newer version does not push out an older
    // one.
    EXPECT_EQ(cache().size(), 5u);
}

TEST_F(BundleDownloads, AFailedDownloadLeavesTheCacheAsItWasAndTheNextOneSucceeds) {
    ASSERT_EQ(fetch(server.url("/good.json"), 0)->error(), "");
    const auto before = cache();
    ASSERT_EQ(before.size(), 1u);

    // Spaces after a JSON document are valid, so the padded bundles are wrong in their size alone.
    const std::string big(6000, ' ');
    // One way to fail: the name that makes its address, what the server answers, and a piece of
    // the expected error.
    struct Case {
        const char* name;
        Route route; // empty body with Answer::Body: no route, a 404
        const char* error;
    };
    // Some error pieces lack their first letter so that they match whether or not the message
    // starts it with a capital. The chunked answer announces no total length, so its size can only
    // be found out by counting what arrives. The redirect case shows that a web address cannot
    // lead to a local file.
    const Case cases[] = {
        {"missing", {Answer::Body, ""}, "HTTP 404"},
        {"cut", {Answer::Cut, bundleText("cut")}, "ransfer"},
        {"notabundle", {Answer::Body, "<html>hello</html>"}, "bad JSON"},
        {"wrongshape", {Answer::Body, R"({"name": 5})"}, "/name"},
        {"slow", {Answer::Slow, bundleText("slow")}, "imeout"},
        {"big", {Answer::Body, bundleText("big") + big}, "larger than the limit of 4096"},
        {"bigchunked", {Answer::Chunked, bundleText("big") + big}, "larger than the limit"},
        {"tofile", {Answer::Redirect, "file:///etc/hostname"}, "rotocol"},
    };
    for (const Case& c : cases) {
        const std::string path = std::string("/") + c.name + ".json";
        if (!c.route.body.empty())
            server.route(path, c.route);
        auto d = fetch(server.url(path), 3);
        EXPECT_NE(d->error().find(c.error), std::string::npos) << c.name << ": " << d->error();
        EXPECT_FALSE(d->bundle()) << c.name;
        // Contents are compared as well as names, so both a leftover partial file and a damaged
        // old entry would show.
        EXPECT_EQ(cache(), before) << c.name;
        EXPECT_TRUE(h.logged(LogLevel::Error, "Bundle download failed")) << c.name;

        // The same address and version now answer properly; the fetch must succeed, so the earlier
        // failure is not remembered.
        server.route(path, {Answer::Body, bundleText(c.name)});
        auto next = fetch(server.url(path), 3);
        EXPECT_EQ(next->error(), "") << c.name;
        ASSERT_TRUE(next->bundle()) << c.name;
        EXPECT_EQ(next->bundle()->name(), c.name);
        // Takes this round's entry out again, because the next round compares the folder with the
        // snapshot from before the loop.
        std::filesystem::remove(bundleCacheFile(dir, server.url(path), 3));
    }
}

TEST_F(BundleDownloads, OnlyWebAndFileAddressesAreFetched) {
    // Two other schemes, a relative path and an empty address all get the same refusal.
    for (const char* url : {"ftp://127.0.0.1/b.json", "gopher://x/b", "bundles/b.json", ""}) {
        auto d = fetch(url, 0);
        EXPECT_NE(d->error().find("only http://, https:// and file://"), std::string::npos)
            << url << ": " << d->error();
    }
    // A file address is fetched like any other, through the cache.
    std::filesystem::create_directories(dir);
    const auto file = dir / "local.json";
    std::ofstream(file) << bundleText("local");
    auto d = fetch("file://" + file.string(), 1);
    ASSERT_TRUE(d->bundle()) << d->error();
    EXPECT_EQ(d->bundle()->name(), "local");
}

TEST_F(BundleDownloads, RedirectsAreFollowedWithinTheLimit) {
    server.route("/hop1.json", {Answer::Redirect, "/good.json"});
    server.route("/hop2.json", {Answer::Redirect, "/hop1.json"});
    EXPECT_EQ(fetch(server.url("/hop2.json"), 0)->error(), "");
    // The way from hop2 to the bundle takes two redirects, through hop1, so a limit of one must
    // refuse it. Version 1 is used because version 0 is already cached and would be a hit without
    // any request.
    BundleDownload::settings().maxRedirects = 1;
    EXPECT_NE(fetch(server.url("/hop2.json"), 1)->error().find("edirects"), std::string::npos);
}

TEST_F(BundleDownloads, AnEntryThatNoLongerParsesIsLoggedRemovedAndFetchedAgain) {
    ASSERT_EQ(fetch(server.url("/good.json"), 0)->error(), "");
    const auto file = bundleCacheFile(dir, server.url("/good.json"), 0);
    // Leaves an entry that breaks off inside a string, as a half-written file would.
    std::ofstream(file, std::ios::trunc) << "{\"name\": \"go";
    auto d = fetch(server.url("/good.json"), 0);
    EXPECT_TRUE(h.logged(LogLevel::Warning, "no longer parses"));
    ASSERT_TRUE(d->bundle()) << d->error();
    EXPECT_FALSE(d->fromCache());
    // The second request shows that the bundle came from the server, and the hit after it that the
    // bad entry was replaced.
    EXPECT_EQ(server.requests("/good.json"), 2);
    EXPECT_TRUE(fetch(server.url("/good.json"), 0)->fromCache());
}

TEST_F(BundleDownloads, ClearingTheCacheRemovesOnlyBundles) {
    ASSERT_EQ(fetch(server.url("/good.json"), 0)->error(), "");
    std::ofstream(dir / "notes.txt") << "mine";
    EXPECT_TRUE(BundleDownload::clearCache());
    // Another file in the same folder survives with its contents, while the bundle's entry is
    // gone.
    EXPECT_EQ(cache(), (std::map<std::string, std::string>{{"notes.txt", "mine"}}));
    EXPECT_FALSE(fetch(server.url("/good.json"), 0)->fromCache());
}

TEST_F(BundleDownloads, AReleasedDownloadStopsAndDeliversNothing) {
    server.route("/slow.json", {Answer::Slow, bundleText("slow")});
    BundleDownload::settings().totalTimeout = 0; // only the release can end it
    // With waiting on, running a frame would wait for this download, and release() below would not
    // be reached while the server is still sending.
    h.engine().subsystem<ContentSystem>()->setWaitForDownloads(false);
    auto d = BundleDownload::start(server.url("/slow.json"), 0);
    h.runFrames(2);
    d->release();
    // Cancelling is not immediate: the worker has to notice the release and a frame has to deliver
    // the result, so frames run for up to about two seconds of sleeping.
    for (int i = 0; i < 2000 && !d->isDone(); ++i) {
        h.runFrames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(d->isDone());
    EXPECT_NE(d->error().find("cancelled"), std::string::npos) << d->error();
    EXPECT_FALSE(d->bundle());
    // Neither an entry nor a partial file may remain of the cancelled transfer.
    EXPECT_TRUE(cache().empty());
}

TEST_F(BundleDownloads, AFailedAnswerShowsOnlyWhatArrivedOfTheBundle) {
    // The error page arrives whole, but none of it is the bundle: the bar stays empty.
    server.route("/broken.json", {Answer::Refuse, std::string(2000, 'x'), 500});
    server.route("/cut.json", {Answer::Cut, bundleText("cut") + std::string(1000, ' ')});
    // The expected progress is the share of the bundle that arrived: nothing for the two error
    // answers, half for the transfer that was cut.
    const std::pair<const char*, float> cases[] = {
        {"/missing.json", 0.0f}, {"/broken.json", 0.0f}, {"/cut.json", 0.5f}};
    for (auto [path, progress] : cases) {
        auto d = fetch(server.url(path), 0);
        EXPECT_NE(d->error(), "") << path;
        EXPECT_NEAR(d->progress(), progress, 0.01) << path;
    }
    EXPECT_NE(fetch(server.url("/broken.json"), 0)->error().find("HTTP 500"), std::string::npos);
}

// Files may grow to `bytes` only while it lives: writes past that fail as on a full disk.
struct FileSizeLimit {
    // The limit found at construction, put back by the destructor.
    rlimit before{};
    struct sigaction quiet {
    }, previous{};
    // The signal is silenced before the limit drops, since a write past the limit would otherwise
    // end the process. Only the soft limit is lowered; the hard one stays, which is what allows an
    // ordinary process to raise the soft limit again afterwards.
    explicit FileSizeLimit(rlim_t bytes) {
        quiet.sa_handler = SIG_IGN; // the failing write returns an error instead of a signal
        ::sigaction(SIGXFSZ, &quiet, &previous);
        ::getrlimit(RLIMIT_FSIZE, &before);
        rlimit small = before;
        small.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    // Undoes the steps in reverse, so the signal is still ignored for as long as the small limit
    // applies.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &before);
        ::sigaction(SIGXFSZ, &previous, nullptr);
    }
};

TEST_F(BundleDownloads, AFullDiskDeliversTheBundleFromMemoryAndCachesNothing) {
    // 1 << 20 is 1,048,576 bytes, which lets the body of about 100,000 bytes through; under the
    // fixture's 4096 it would be refused for its size before the disk mattered.
    BundleDownload::settings().maxBytes = 1 << 20;
    // A body larger than the file buffer fails in a write; a small one when the file closes.
    const std::string big =
        R"({"name": "big", "prefabs": {"Box": {"name": "Box"}}, "scenes": {}})" +
        std::string(100000, ' ');
    server.route("/big.json", {Answer::Body, big});
    std::filesystem::create_directories(dir);
    // Written before any limit is set, as it could not be afterwards.
    std::ofstream(dir / "served.json") << bundleText("local");
    const std::string cases[] = {server.url("/big.json"), server.url("/good.json"),
                                 "file://" + (dir / "served.json").string()};
    for (const std::string& url : cases) {
        {
            // With a limit of zero no regular file can grow by even one byte. The block ends the
            // limit before the second fetch.
            FileSizeLimit full(0);
            auto d = fetch(url, 0);
            EXPECT_EQ(d->error(), "") << url;
            EXPECT_TRUE(d->bundle()) << url;
            EXPECT_FALSE(h.logged(LogLevel::Error, "Bundle download failed")) << url;
            EXPECT_TRUE(h.logged(LogLevel::Warning, "is not cached")) << url;
        }
        for (const auto& [name, text] : cache()) // no partial file left behind
            EXPECT_EQ(name.find(".part."), std::string::npos) << url << ": " << name;
        EXPECT_FALSE(std::filesystem::exists(bundleCacheFile(dir, url, 0))) << url;
        // With room on the disk again the same address is fetched anew and this time cached: the
        // failed write has no lasting effect.
        auto again = fetch(url, 0);
        EXPECT_FALSE(again->fromCache()) << url;
        EXPECT_TRUE(again->bundle()) << url;
        EXPECT_TRUE(std::filesystem::exists(bundleCacheFile(dir, url, 0))) << url;
    }
}

TEST_F(BundleDownloads, ACacheEntryThatIsNoFileOrTooLargeIsReplacedWithoutReadingIt) {
    // Without waiting at frame boundaries, so a reader stuck on the FIFO fails the test
    // instead of hanging it.
    h.engine().subsystem<ContentSystem>()->setWaitForDownloads(false);
    const std::string url = server.url("/good.json");
    const auto entry = bundleCacheFile(dir, url, 0);
    std::filesystem::create_directories(dir);
    using Make = void (*)(const std::filesystem::path&);
    // Three things that may sit where the entry belongs. Opening a FIFO for reading normally
    // blocks until a writer appears, so an unguarded read would hang there. The last one is a
    // valid bundle, but its 5000 spaces put it over the limit of 4096.
    const std::pair<const char*, Make> cases[] = {
        {"fifo", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"folder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }},
        {"too large",
         [](const std::filesystem::path& p) {
             std::ofstream(p) << bundleText("large") << std::string(5000, ' ');
         }},
    };
    for (auto [name, make] : cases) {
        make(entry);
        auto d = BundleDownload::start(url, 0);
        for (int i = 0; i < 2000 && !d->isDone(); ++i) {
            h.runFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(d->isDone()) << name << ": stuck reading the entry";
        if (!d->isDone()) { // release a reader blocked on the FIFO
            // Opening a FIFO for writing without blocking succeeds only if a reader has it open.
            // Closing it again then gives that reader an end of file, so a stuck worker can finish
            // and the test can end.
            const int fd = ::open(entry.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        }
        wait(d);
        ASSERT_TRUE(d->bundle()) << name << ": " << d->error();
        EXPECT_EQ(d->bundle()->name(), "good") << name;
        EXPECT_FALSE(d->fromCache()) << name;
        EXPECT_TRUE(h.logged(LogLevel::Warning, "is unusable")) << name;
        // An ordinary file now stands where the FIFO, folder or oversized entry was, and the next
        // fetch is a hit on it.
        EXPECT_TRUE(std::filesystem::is_regular_file(entry)) << name;
        EXPECT_TRUE(fetch(url, 0)->fromCache()) << name;
        // Frees the path, because the next round creates its own odd entry under the same name.
        std::filesystem::remove(entry);
    }
}

TEST_F(BundleDownloads, PartialFilesOfEndedProcessesAreRemovedAtTheFirstFetch) {
    // Provides a process id that belonged to a real process which is now gone. The child leaves
    // through _exit, so it runs none of the exit handlers it inherited from the test process.
    // Waiting for it matters too: until it is reaped, an ended child still holds its id.
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ASSERT_GT(ended, 0);
    ::waitpid(ended, nullptr, 0);
    // A partial file's name carries the id of the process writing it, followed by a number. Of the
    // three made here, one belongs to the ended child, one to this process and one to its parent,
    // which is normally still running.
    const std::string key = "0123456789abcdef.bundle.part.";
    const std::string dead = key + std::to_string(ended) + ".0";
    const std::string mine = key + std::to_string(::getpid()) + ".7";
    const std::string parent = key + std::to_string(::getppid()) + ".0";
    std::filesystem::create_directories(dir);
    for (const std::string& name : {dead, mine, parent, std::string("notes.part.txt")})
        std::ofstream(dir / name) << "partial";
    ASSERT_EQ(fetch(server.url("/good.json"), 0)->error(), "");
    const auto left = cache();
    EXPECT_FALSE(left.contains(dead));
    // Files of live processes stay, since they may still be written to, and so does a file that
    // merely has "part" in its name.
    for (const std::string& name : {mine, parent, std::string("notes.part.txt")})
        EXPECT_TRUE(left.contains(name)) << name;
}

TEST_F(BundleDownloads, FileAddressesAreReadWithoutLibcurl) {
    // A libcurl that does not load fails web addresses only.
    BundleDownload::settings().curlLibrary = "libcurl-that-is-not-there.so.4";
    std::filesystem::create_directories(dir / "my bundles");
    std::ofstream(dir / "my bundles" / "local.json") << bundleText("local");
    const std::string path = (dir / "my bundles" / "local.json").string();
    // Three spellings of one file: the bare path, the same with the host "localhost", and one with
    // the space written as %20. Each is fetched and then cached under its own address.
    for (const std::string& url :
         {"file://" + path, "file://localhost" + path,
          "file://" + path.substr(0, path.find(' ')) + "%20" + path.substr(path.find(' ') + 1)}) {
        auto d = fetch(url, 0);
        ASSERT_TRUE(d->bundle()) << url << ": " << d->error();
        EXPECT_EQ(d->bundle()->name(), "local");
        EXPECT_FLOAT_EQ(d->progress(), 1);
        EXPECT_TRUE(fetch(url, 0)->fromCache()) << url;
    }
    // The first names another machine. The second decodes to a path with a zero byte in it, where
    // C file functions would stop reading and so open a different file than the address says.
    for (const std::string& url : {"file://elsewhere" + path, "file://" + path + "%00.txt"})
        EXPECT_NE(fetch(url, 0)->error().find("only files of this machine"), std::string::npos)
            << url;
    EXPECT_NE(fetch("file://" + (dir / "nothing.json").string(), 0)->error().find("cannot open"),
              std::string::npos);
    // The web address still fails, with an error that names the library, so the setting really was
    // in force for the fetches above.
    EXPECT_NE(fetch(server.url("/good.json"), 0)->error().find("cannot load libcurl"),
              std::string::npos);
}

} // namespace
