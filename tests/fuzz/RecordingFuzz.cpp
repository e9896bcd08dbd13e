// Recordings: the bytes read as `--replay FILE` reads them (header, options, frame lines),
// then the header put to the engine's settings as a replay does before the engine is made.
#include "FuzzSupport.hpp"

#include "app/Recording.hpp"

#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    (void)fuzz::tempDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path file = fuzz::tempDir() / "fuzz.rec";
    fuzz::writeFile(file, fuzz::text(data, size));
    app::Options options;
    options.replay = file.string();
    std::string error;
    std::unique_ptr<app::Recording> replay = app::Recording::open(options, error);
    if (!replay)
        return 0;
    engine::EngineSettings settings;
    replay->configure(settings, options.prefsDir);
    return 0;
}
