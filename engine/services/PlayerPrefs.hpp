// PlayerPrefs: the game's persistent preferences. Written at the end of each frame in
// which something changed, and at exit. Every write is traced.
#pragma once

#include <string>
#include <string_view>

namespace engine {

class PlayerPrefs {
public:
    [[nodiscard]] static int getInt(std::string_view key, int defaultValue = 0);
    static void setInt(std::string_view key, int value);
    [[nodiscard]] static std::string getString(std::string_view key,
                                               std::string_view defaultValue = "");
    static void setString(std::string_view key, std::string_view value);
    [[nodiscard]] static bool hasKey(std::string_view key);
    static void deleteKey(std::string_view key);
    static void deleteAll();
    // Writes the file now (the engine also does it at the end of a changed frame).
    static void save();
};

} // namespace engine
