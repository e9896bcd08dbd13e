// Application: links handed to the system, the application's identifier, quitting.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace engine {

class Application {
public:
    // Traced always. http, https, market and fb links go to the desktop's opener (when the
    // engine was told to open links); any other scheme is refused and logged.
    static void openURL(std::string_view url);
    // The application identifier from assets/build.json.
    [[nodiscard]] static const std::string& identifier();
    // Ends the run at the end of this frame, after the preference store is written.
    static void quit();
    [[nodiscard]] static bool isEditor() { return false; }
    [[nodiscard]] static bool isQuitting();

    // Whether a link's scheme may be handed to the system.
    [[nodiscard]] static bool isAllowedUrl(std::string_view url);

    // Hands an allowed link to the desktop's opener (xdg-open); false when it could not be
    // started.
    static bool openWithSystem(const std::string& url);
    // For recordings and replays: when set, every allowed link goes to `opener` in place of
    // the desktop's (whether or not the engine opens links), and its answer is the outcome:
    // false is logged as an opener that could not start. Empty: the desktop's. Whoever sets
    // it clears it before what it captures goes away.
    using LinkOpener = std::function<bool(const std::string& url)>;
    static void setLinkOpener(LinkOpener opener);
};

} // namespace engine
