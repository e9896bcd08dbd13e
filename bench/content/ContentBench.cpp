// A 5 MB bundle: fetched and parsed from a loopback HTTP server (a cache miss each time),
// served from the download cache, and read and parsed directly from the same file. Ends
// with the cache hit's time over the direct read's.
#include "LoopbackServer.hpp"

#include "engine/content/BundleCache.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

using namespace engine;

namespace {

// About `bytes` of bundle: many small prefabs of shapes, as a content pack would hold.
std::string bigBundle(std::size_t bytes) {
    std::string text = R"({"name": "big", "prefabs": {)";
    for (int i = 0; text.size() < bytes; ++i) {
        if (i)
            text += ",";
        text += "\"Prop" + std::to_string(i) + R"(": {"name": "Prop)" + std::to_string(i) +
                R"(", "position": [1.5, 0, 2.25], "children": [{"name": "Part", "scale": )"
                R"([0.5, 0.5, 0.5], "components": [{"type": "MeshRenderer", "shape": "box", )"
                R"("color": [0.9, 0.3, 0.3, 1]}]}]})";
    }
    return text + R"(}, "scenes": {}})";
}

struct Fixture {
    fusetag_test::LoopbackServer server;
    std::string body = bigBundle(5u << 20);
    DownloadSettings settings;
    std::string url;
    Fixture() {
        settings.cacheDir = std::filesystem::temp_directory_path() /
                            ("fusetag-bench-bundles-" + std::to_string(::getpid()));
        settings.maxBytes = 64u << 20;
        url = server.url("/big.json");
        server.route("/big.json", {fusetag_test::Answer::Body, body});
    }
    ~Fixture() { std::filesystem::remove_all(settings.cacheDir); }
    [[nodiscard]] std::filesystem::path cached() const {
        return bundleCacheFile(settings.cacheDir, url, 1);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void FetchFromLoopback(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(f.cached());
        state.ResumeTiming();
        FetchResult r = fetchBundle(f.url, 1, f.settings);
        if (!r.bundle || r.fromCache)
            state.SkipWithError(r.error.c_str());
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(f.body.size()));
}
BENCHMARK(FetchFromLoopback)->Unit(benchmark::kMillisecond);

void FetchFromCache(benchmark::State& state) {
    Fixture& f = fixture();
    (void)fetchBundle(f.url, 1, f.settings);
    for (auto _ : state) {
        FetchResult r = fetchBundle(f.url, 1, f.settings);
        if (!r.fromCache)
            state.SkipWithError("not served from the cache");
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(f.body.size()));
}
BENCHMARK(FetchFromCache)->Unit(benchmark::kMillisecond);

// The same file read and parsed with no cache around it: the floor for the cache hit.
void ReadAndParseDirectly(benchmark::State& state) {
    Fixture& f = fixture();
    (void)fetchBundle(f.url, 1, f.settings);
    const auto file = f.cached();
    for (auto _ : state) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        BundleParse p = parseAssetBundle(text.str(), f.url);
        if (!p.ok())
            state.SkipWithError(p.error.c_str());
        benchmark::DoNotOptimize(p);
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(f.body.size()));
}
BENCHMARK(ReadAndParseDirectly)->Unit(benchmark::kMillisecond);

// The usual table, keeping each benchmark's time for the ratio at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                times_[r.run_name.function_name] = r.GetAdjustedRealTime();
    }
    void printRatio() const {
        auto hit = times_.find("FetchFromCache"), direct = times_.find("ReadAndParseDirectly");
        if (hit != times_.end() && direct != times_.end() && direct->second > 0)
            std::printf("cache hit / direct read and parse = %.2f (target 1.2)\n",
                        hit->second / direct->second);
    }

private:
    std::map<std::string, double> times_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio();
    benchmark::Shutdown();
    return 0;
}
