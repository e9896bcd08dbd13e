// soak: the game played headless in one process for a long time, cycling through every
// scene of the build list while the autoplay bot plays, to show that memory stays flat.
//
//   soak [--seconds S] [--slice G] [--warmup C] [--heap-allowance-mb H] [--rss-allowance-mb R]
//
// S is wall-clock seconds (default 300). The game starts at the start scene, as a launch
// does; then each cycle loads every other scene of the build list in turn and plays it for
// G game seconds (default 40), with a new bot for each cycle and rewarded videos that play
// to the end. The start scene is not loaded again: the game never returns to it, and each
// load of it makes one more ad manager that lives on. Memory is read at the end of each
// cycle: the resident set (/proc/self/statm), the heap in use (mallinfo2), and the live
// and kept objects, which say what grew. The first C cycles (default 3) are warm-up; the
// run fails (exit 1) when, from the end of warm-up to the last cycle, the heap grew by more
// than H MiB (default 2) or the resident set by more than R MiB (default 8). Preferences
// go to a fresh folder that is removed at the end.
#include "Autoplay.hpp"

#include "engine/assets/AssetFiles.hpp"
#include "engine/core/base/Object.hpp"
#include "engine/core/frame/Engine.hpp"
#include "engine/core/frame/SceneManager.hpp"
#include "engine/core/object/Scene.hpp"
#include "engine/modules/Modules.hpp"
#include "game/Register.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include <malloc.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using WallClock = std::chrono::steady_clock;

struct Memory {
    double residentMb = 0;
    double heapMb = 0; // allocated and not yet freed, mapped blocks included
    std::size_t objects = 0;
    std::size_t kept = 0; // objects kept across scene loads
};

Memory measure(engine::Engine& engine) {
    Memory m;
    m.objects = engine::ObjectTable::liveCount();
    m.kept = engine.keptScene().objects().size();
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(f);
    }
    m.residentMb = double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
    const struct mallinfo2 info = ::mallinfo2();
    m.heapMb = double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
    return m;
}

void report(const char* when, int cycle, double wallSeconds, double gameSeconds, Memory m) {
    std::printf("soak: %-5s cycle %5d %7.1f s wall %9.0f s game  RSS %6.2f MB  heap %6.2f MB  "
                "objects %zu (kept %zu)\n",
                when, cycle, wallSeconds, gameSeconds, m.residentMb, m.heapMb, m.objects, m.kept);
    std::fflush(stdout);
}

// The bot plays one session and then stops; a new one for each cycle plays again.
class CycledAutoplay final : public engine::Subsystem {
public:
    CycledAutoplay() : bot_(app::makeAutoplay()) {}
    void restart() { bot_ = app::makeAutoplay(); }
    [[nodiscard]] int order() const override { return bot_->order(); }
    void beginFrame() override { bot_->beginFrame(); }
    void beforeUpdate() override { bot_->beforeUpdate(); }
    void fixedStep(float dt) override { bot_->fixedStep(dt); }
    void advance(float dt, float unscaledDt) override { bot_->advance(dt, unscaledDt); }
    void sceneBuilt(engine::Scene& scene) override { bot_->sceneBuilt(scene); }
    void sceneLoaded(engine::Scene& scene) override { bot_->sceneLoaded(scene); }
    void sceneUnloading(engine::Scene& scene) override { bot_->sceneUnloading(scene); }

private:
    std::unique_ptr<engine::Subsystem> bot_;
};

struct Options {
    double seconds = 300;
    double slice = 40;
    int warmup = 3;
    double heapAllowanceMb = 2;
    double rssAllowanceMb = 8;
};

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (i + 1 >= argc) {
            std::fprintf(stderr, "soak: %s needs a value\n", argv[i]);
            return false;
        }
        char* end = nullptr;
        const double v = std::strtod(argv[++i], &end);
        if (end == argv[i] || *end != '\0' || !(v > 0) || v > 1e7) {
            std::fprintf(stderr, "soak: %s: not a positive number: %s\n", argv[i - 1], argv[i]);
            return false;
        }
        if (arg == "--seconds") {
            o.seconds = v;
        } else if (arg == "--slice") {
            o.slice = v;
        } else if (arg == "--warmup") {
            o.warmup = int(v);
        } else if (arg == "--heap-allowance-mb") {
            o.heapAllowanceMb = v;
        } else if (arg == "--rss-allowance-mb") {
            o.rssAllowanceMb = v;
        } else {
            std::fprintf(stderr, "soak: unknown option %s\n", argv[i - 1]);
            return false;
        }
    }
    return true;
}

// A fresh folder for the preference file, so the player's own is never touched.
class PrefsFolder {
public:
    PrefsFolder() {
        std::string name = (fs::temp_directory_path() / "fusetag-soak-XXXXXX").string();
        if (::mkdtemp(name.data())) {
            path_ = name;
        }
    }
    ~PrefsFolder() {
        std::error_code ignored;
        if (!path_.empty()) {
            fs::remove_all(path_, ignored);
        }
    }
    PrefsFolder(const PrefsFolder&) = delete;
    PrefsFolder& operator=(const PrefsFolder&) = delete;
    [[nodiscard]] const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        return 2;
    }
    PrefsFolder prefs;
    if (prefs.path().empty()) {
        std::fprintf(stderr, "soak: cannot make a folder for the preferences: %s\n",
                     std::strerror(errno));
        return 2;
    }

    const auto wallStart = WallClock::now();
    auto wallSeconds = [&] {
        return std::chrono::duration<double>(WallClock::now() - wallStart).count();
    };
    engine::EngineSettings settings;
    settings.assetsDir = engine::defaultAssetsDir();
    settings.prefs = std::make_unique<engine::PrefsStore>(prefs.path() / "prefs.json");
    settings.echoLog = std::getenv("SOAK_ECHO") != nullptr; // the game's log, for a look
    engine::Engine engine(std::move(settings));
    if (auto err = engine.loadBuildList(); !err.empty()) {
        std::fprintf(stderr, "soak: cannot start: %s\n", err.c_str());
        return 2;
    }
    engine::ModuleOptions modules;
    modules.ads.outcome = "ready";
    engine::installModules(engine, modules);
    game::registerTypes();
    auto bot = std::make_unique<CycledAutoplay>();
    CycledAutoplay& autoplay = *bot;
    engine.addSubsystem(std::move(bot));
    const auto scenes = engine.buildList();
    if (scenes.empty()) {
        std::fprintf(stderr, "soak: the build list names no scene\n");
        return 2;
    }
    if (auto err = engine.loadSceneNow(scenes[0]); !err.empty()) {
        std::fprintf(stderr, "soak: the scene '%s' did not load: %s\n", scenes[0].c_str(),
                     err.c_str());
        return 2;
    }
    std::printf("soak: %zu scenes, %g game seconds each a cycle, for %g wall seconds; "
                "allowed after %d warm-up cycles: heap +%g MB, RSS +%g MB\n",
                scenes.size(), o.slice, o.seconds, o.warmup, o.heapAllowanceMb, o.rssAllowanceMb);
    report("start", 0, wallSeconds(), 0, measure(engine));

    const long sliceFrames = long(o.slice / engine.settings().frameTime);
    Memory warm{};
    Memory last{};
    int cycle = 0;
    double nextReport = 30;
    while (cycle <= o.warmup || wallSeconds() < o.seconds) {
        ++cycle;
        autoplay.restart();
        const std::size_t first = cycle == 1 || scenes.size() == 1 ? 0 : 1;
        for (std::size_t i = first; i < scenes.size(); ++i) {
            if (cycle > 1 || i > 0) {
                engine::SceneManager::loadScene(scenes[i]);
            }
            for (long f = 0; f < sliceFrames; ++f) {
                engine.runFrame();
            }
        }
        last = measure(engine);
        if (cycle == o.warmup) {
            warm = last;
            report("warm", cycle, wallSeconds(), engine.time().time, warm);
        } else if (wallSeconds() >= nextReport) {
            nextReport += 30;
            report("", cycle, wallSeconds(), engine.time().time, last);
        }
    }
    report("end", cycle, wallSeconds(), engine.time().time, last);
    engine.shutdown();

    const double heapGrowth = last.heapMb - warm.heapMb;
    const double rssGrowth = last.residentMb - warm.residentMb;
    std::printf("soak: after warm-up the heap grew %+.2f MB (allowed %g), RSS %+.2f MB "
                "(allowed %g); objects %zu to %zu, kept %zu to %zu\n",
                heapGrowth, o.heapAllowanceMb, rssGrowth, o.rssAllowanceMb, warm.objects,
                last.objects, warm.kept, last.kept);
    if (heapGrowth > o.heapAllowanceMb || rssGrowth > o.rssAllowanceMb) {
        std::printf("soak: FAILED: memory grew beyond the allowance\n");
        return 1;
    }
    std::printf("soak: memory within the allowance\n");
    return 0;
}
