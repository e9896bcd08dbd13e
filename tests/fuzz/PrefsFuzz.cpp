// Preference files: the text as the preference file, loaded as at launch. A file that loads
// must come back the same after the store writes it again: a difference is lost data.
#include "FuzzSupport.hpp"

#include "engine/prefs/PrefsStore.hpp"

#include <cstdio>
#include <cstdlib>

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
    fuzz::writeFile(file, fuzz::text(data, size));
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
    if (!again.load().ok || again.values() != store.values()) {
        std::fprintf(stderr, "fuzz: the written preference file reads back differently\n");
        std::abort();
    }
    return 0;
}
