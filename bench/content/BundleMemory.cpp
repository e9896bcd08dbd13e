// Peak memory of reading one bundle, run once per process so the peak is that read's:
//   bench_bundle_memory write FILE MIB [prefabs|scenes]   writes a bundle of about MIB MiB
//   bench_bundle_memory read FILE CACHEDIR [URL]          fetches it as file:// (or from URL,
//                                                         say a local http server of the
//                                                         file) through the cache: a miss,
//                                                         then a hit when run again
// Prints the peak resident size before and after the fetch and their difference over the
// file's size.
#include "engine/content/BundleCache.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

using namespace engine;

namespace {

// Peak resident set of this process so far, in bytes (VmHWM).
long long peakResident() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atoll(line.c_str() + 6) * 1024;
    return -1;
}

// Content-pack props, as the fetch benchmark uses; or scenes of such objects.
void writeBundle(const char* file, double mib, bool scenes) {
    const auto bytes = std::size_t(mib * 1024 * 1024);
    std::ofstream out(file, std::ios::binary);
    std::size_t written = 0;
    auto put = [&](const std::string& s) {
        out << s;
        written += s.size();
    };
    const std::string prop =
        R"("position": [1.5, 0, 2.25], "children": [{"name": "Part", "scale": )"
        R"([0.5, 0.5, 0.5], "components": [{"type": "MeshRenderer", "shape": )"
        R"("box", "color": [0.9, 0.3, 0.3, 1]}]}])";
    put(R"({"name": "big", "prefabs": {)");
    if (!scenes) {
        for (int i = 0; written < bytes; ++i)
            put(std::string(i ? "," : "") + "\"Prop" + std::to_string(i) + R"(": {"name": "Prop)" +
                std::to_string(i) + "\", " + prop + "}");
        put(R"(}, "scenes": {}})");
        return;
    }
    put(R"(}, "scenes": {)");
    for (int s = 0; written < bytes; ++s) {
        put(std::string(s ? "," : "") + "\"levels/level" + std::to_string(s) +
            R"(.json": {"objects": [)");
        for (int i = 0; i < 2000 && written < bytes; ++i)
            put(std::string(i ? "," : "") + R"({"name": "Prop)" + std::to_string(i) + "\", " +
                prop + "}");
        put("]}");
    }
    put("}}");
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[1], "write") == 0) {
        writeBundle(argv[2], std::atof(argv[3]), argc > 4 && std::strcmp(argv[4], "scenes") == 0);
        return 0;
    }
    if (argc < 4 || argc > 5 || std::strcmp(argv[1], "read") != 0) {
        std::fprintf(stderr,
                     "usage: %s write FILE MIB [prefabs|scenes] | read FILE CACHEDIR [URL]\n",
                     argv[0]);
        return 2;
    }
    std::ifstream probe(argv[2], std::ios::binary | std::ios::ate);
    const double size = double(probe.tellg());
    DownloadSettings settings;
    settings.cacheDir = argv[3];
    settings.maxBytes = std::uint64_t(64) << 20;
    const long long before = peakResident();
    const std::string url = argc == 5 ? argv[4] : std::string("file://") + argv[2];
    FetchResult r = fetchBundle(url, 1, settings);
    const long long after = peakResident();
    if (!r.bundle) {
        std::fprintf(stderr, "%s\n", r.error.c_str());
        return 1;
    }
    std::printf("size %.1f MiB  %s  peak before %.1f MiB  after %.1f MiB  growth %.2f x size\n",
                size / (1 << 20), r.fromCache ? "hit " : "miss", double(before) / (1 << 20),
                double(after) / (1 << 20), double(after - before) / size);
    return 0;
}
