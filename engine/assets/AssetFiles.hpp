// Asset files: reading their JSON, and where the assets folder is.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

struct JsonFile {
    nlohmann::json value;
    std::string error; // empty when it was read and parsed
    [[nodiscard]] bool ok() const { return error.empty(); }
};

// Deepest nesting of arrays and objects a JSON text may have, in levels. Deeper texts are
// refused before parsing: printing or walking them would recurse that deep.
inline constexpr int kMaxJsonDepth = 200;

// Parses JSON text. Every failure of the library (syntax, a number beyond double range,
// anything else it throws) and nesting beyond kMaxJsonDepth becomes an error, never an
// exception.
[[nodiscard]] JsonFile parseJson(std::string_view text);

// The JSON library's error message with the input it quotes where it stopped ("last read:
// '<input>'", "parsing '<input>'"), which can be megabytes, cut to an excerpt. For readers
// that drive the library themselves (a SAX pass).
[[nodiscard]] std::string boundedMessage(std::string_view message);

// Reads and parses a JSON file through parseJson; a missing or malformed file gives an
// error.
[[nodiscard]] JsonFile readJsonFile(const std::filesystem::path& file);

struct FileText {
    std::string text;
    std::string error; // empty when the whole file was read
    [[nodiscard]] bool ok() const { return error.empty(); }
};

// The whole of `file` when it is a regular file of at most maxBytes bytes; otherwise an
// error ("not a regular file", "larger than N bytes", "cannot open: ..."). The file is
// opened without blocking, so a FIFO answers at once, and a device is refused rather than
// read without end. For files named from outside (the command line).
[[nodiscard]] FileText readRegularFile(const std::filesystem::path& file, std::size_t maxBytes);

// The text cut to at most maxChars bytes, at a character boundary, with "..." when cut:
// what an error message quotes of its input.
[[nodiscard]] std::string textExcerpt(std::string_view text, std::size_t maxChars = 80);
// The value as JSON text, cut as by textExcerpt, for error messages. A text value reads
// as it is quoted in a message: "name".
[[nodiscard]] std::string jsonExcerpt(const nlohmann::json& value, std::size_t maxChars = 80);

// "" when `name` can name an asset file, else why not: a name is one file name inside its
// folder, so it holds no '/', '\\' or NUL and is not empty, "." or "..".
[[nodiscard]] std::string assetNameError(std::string_view name);

// <assetsDir>/<folder>/<name>.json
[[nodiscard]] std::filesystem::path assetFile(const std::filesystem::path& assetsDir,
                                              std::string_view folder, std::string_view name);

// The game's folder in the user's cache directory: $XDG_CACHE_HOME/fusetag, else
// $HOME/.cache/fusetag; empty when neither is set (then nothing is cached).
[[nodiscard]] std::filesystem::path userCacheDir();

// The repository's assets/ folder: $FUSETAG_ASSETS, else next to the executable's
// install tree, else the source tree the build came from.
[[nodiscard]] std::filesystem::path defaultAssetsDir();

} // namespace engine
