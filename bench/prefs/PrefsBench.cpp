// The preference store's cost per frame: a store of N keys, one or a few of them changed
// each frame and then written as the engine writes it at the end of the frame. The mean
// takes in the occasional rewrite of the whole file; the worst frame is a counter.
// Also the load of such a store at launch.
#include "engine/prefs/PrefsStore.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

using engine::PrefsStore;
namespace fs = std::filesystem;

namespace {

// A folder of its own under the system's temporary folder, removed afterwards.
class Folder {
public:
    Folder() {
        static int counter = 0;
        path_ = fs::temp_directory_path() / ("fusetag-bench-prefs-" + std::to_string(::getpid()) +
                                             "-" + std::to_string(counter++));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    [[nodiscard]] fs::path file() const { return path_ / "prefs.json"; }

private:
    fs::path path_;
};

std::vector<std::string> keyNames(int count) {
    std::vector<std::string> names;
    names.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        names.push_back("key" + std::to_string(i));
    }
    return names;
}

// A store of `count` keys, written.
void fill(PrefsStore& store, const std::vector<std::string>& names) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        store.set(names[i], std::int32_t(i));
    }
    store.set("name", std::string("a text among the integers"));
}

void BM_FrameWrite(benchmark::State& state) {
    const auto names = keyNames(int(state.range(0)));
    const int changed = int(state.range(1));
    Folder folder;
    PrefsStore store(folder.file());
    (void)store.load();
    fill(store, names);
    if (auto err = store.flush(); !err.empty()) {
        state.SkipWithError(err.c_str());
        return;
    }
    std::size_t next = 0;
    std::int32_t frame = 0;
    double worst = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        ++frame;
        for (int c = 0; c < changed; ++c) {
            store.set(names[next], frame);
            next = (next + 1) % names.size();
        }
        if (auto err = store.flush(); !err.empty()) {
            state.SkipWithError(err.c_str());
            return;
        }
        worst = std::max(worst, std::chrono::duration<double, std::milli>(
                                    std::chrono::steady_clock::now() - start)
                                    .count());
    }
    state.counters["worst_ms"] = worst;
}
// A frame that changes every key cannot be cheaper than the whole file: it is rewritten.
// The same rewrite folds the journal into the file once it has grown by half the file.
BENCHMARK(BM_FrameWrite)
    ->ArgNames({"keys", "changed"})
    ->ArgsProduct({{10, 1000, 100000}, {1, 8}})
    ->Args({1000, 1000})
    ->Args({100000, 100000})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// A launch: the file as a long session left it.
void BM_Load(benchmark::State& state) {
    const auto names = keyNames(int(state.range(0)));
    Folder folder;
    {
        PrefsStore store(folder.file());
        (void)store.load();
        fill(store, names);
        (void)store.flush();
        for (std::int32_t frame = 1; frame <= 2000; ++frame) {
            store.set(names[std::size_t(frame) % names.size()], frame);
            (void)store.flush();
        }
    }
    for (auto _ : state) {
        PrefsStore store(folder.file());
        auto result = store.load();
        if (!result.ok) {
            state.SkipWithError(result.error.c_str());
            return;
        }
        benchmark::DoNotOptimize(store.values().size());
    }
}
BENCHMARK(BM_Load)->ArgName("keys")->Arg(10)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
