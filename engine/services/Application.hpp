// Application: links handed to the system, the application's identifier, quitting.
#pragma once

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
};

} // namespace engine
