#include "engine/services/Application.hpp"

#include "engine/core/base/Log.hpp"
#include "engine/core/base/Trace.hpp"
#include "engine/core/frame/Engine.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <vector>

extern char** environ;

namespace engine {

bool Application::isAllowedUrl(std::string_view url) {
    auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return false;
    std::string scheme(url.substr(0, colon));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    bool known = scheme == "http" || scheme == "https" || scheme == "market" || scheme == "fb";
    // A link is one argument: nothing that a program could read as an option or that
    // would not survive as a single word.
    bool clean =
        std::none_of(url.begin(), url.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
    return known && clean;
}

namespace {
Application::LinkOpener& linkOpener() {
    static Application::LinkOpener opener;
    return opener;
}
} // namespace

void Application::setLinkOpener(LinkOpener opener) {
    linkOpener() = std::move(opener);
}

void Application::openURL(std::string_view url) {
    Engine& e = Engine::current();
    e.trace().emit("url", {{"url", std::string(url)}});
    if (!isAllowedUrl(url)) {
        Log::error("Refused to open the link \"" + std::string(url) +
                   "\": only http, https, market and fb links are handed to the system.");
        return;
    }
    const std::string link(url);
    bool opened = true;
    if (linkOpener())
        opened = linkOpener()(link);
    else if (e.settings().openUrls)
        opened = openWithSystem(link);
    if (!opened)
        Log::warning("Could not start xdg-open to open " + link);
}

bool Application::openWithSystem(const std::string& url) {
    // Reap openers started earlier.
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    // Run the desktop's opener directly, never through a shell.
    std::string link(url);
    char opener[] = "xdg-open";
    std::vector<char*> argv{opener, link.data(), nullptr};
    // The opener gets the standard three descriptors only: files the game has open (the
    // trace, the preference file) are not its business, whatever flags they were opened with.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, "xdg-open", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0;
}

const std::string& Application::identifier() {
    return Engine::current().identifier();
}

void Application::quit() {
    Engine::current().requestQuit();
}

bool Application::isQuitting() {
    return Engine::current().quitRequested();
}

} // namespace engine
