// The link opener is started with the standard descriptors only, so the files the game
// holds open are not handed to another program.
#include "engine/core/frame/Engine.hpp"
#include "engine/services/Application.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

TEST(LinkOpener, InheritsNoDescriptorOfTheGame) {
    const fs::path dir = fs::temp_directory_path() / ("fusetag-opener-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // A stand-in opener that lists the descriptors it was started with.
    const fs::path list = dir / "fds.txt";
    std::ofstream(dir / "xdg-open")
        << "#!/bin/sh\nls /proc/$$/fd > '" << list.string() << ".part'\nmv '" << list.string()
        << ".part' '" << list.string() << "'\n";
    fs::permissions(dir / "xdg-open", fs::perms::owner_all);
    const char* oldPath = std::getenv("PATH");
    const std::string path = oldPath ? std::string(oldPath) : std::string("/usr/bin:/bin");
    setenv("PATH", (dir.string() + ":" + path).c_str(), 1);

    // Opened without close-on-exec, at a number no shell uses for itself.
    const int plain = ::open((dir / "xdg-open").c_str(), O_RDONLY);
    ASSERT_GE(plain, 0);
    constexpr int held = 97;
    ASSERT_EQ(::dup2(plain, held), held);
    ::close(plain);
    {
        engine::EngineSettings s;
        s.openUrls = true;
        s.echoLog = false;
        engine::Engine engine(std::move(s));
        engine::Application::openURL("https://example.org/");
    }
    for (int i = 0; i < 500 && !fs::exists(list); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::close(held);
    setenv("PATH", path.c_str(), 1);

    std::ifstream in(list);
    std::set<int> fds;
    for (int fd; in >> fd;)
        fds.insert(fd);
    EXPECT_TRUE(fds.count(0) && fds.count(1) && fds.count(2)) << "the opener ran";
    EXPECT_FALSE(fds.count(held));
    fs::remove_all(dir);
}

} // namespace
