// Preference files: the text as the preference file, loaded as at launch; what follows a
// line "%%journal" is its journal. A file that loads must come back the same after the
// store writes it again (a difference is lost data), and whatever its journal held is
// behind it: the next launch finds nothing to warn about.
#include "FuzzSupport.hpp"

#include "engine/prefs/PrefsStore.hpp"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {
const std::filesystem::path& folder() {
    static const auto dir = fuzz::tempDir() / "prefs";
    return dir;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A fresh folder each time: a refused file is kept aside next to it.
    std::filesystem::remove_all(folder());
    std::filesystem::create_directories(folder());
    const auto file = folder() / "prefs.json";
    const std::string_view text = fuzz::text(data, size);
    constexpr std::string_view marker = "\n%%journal\n";
    const auto split = text.find(marker);
    fuzz::writeFile(file, text.substr(0, split));
    if (split != std::string_view::npos)
        fuzz::writeFile(folder() / "prefs.json.journal", text.substr(split + marker.size()));
    engine::PrefsStore store(file);
    if (!store.load().ok)
        return 0;
    // Changed, so that flush writes the file anew.
    if (!store.set("fuzz.written", 1).empty())
        std::abort();
    if (auto err = store.flush(); !err.empty()) {
        std::fprintf(stderr, "fuzz: flush failed: %s\n", err.c_str());
        std::abort();
    }
    engine::PrefsStore again(file);
    const auto result = again.load();
    if (!result.ok || again.values() != store.values()) {
        std::fprintf(stderr, "fuzz: the written preference file reads back differently\n");
        std::abort();
    }
    if (!result.warning.empty()) {
        std::fprintf(stderr, "fuzz: a second launch still warns: %s\n", result.warning.c_str());
        std::abort();
    }
    return 0;
}
