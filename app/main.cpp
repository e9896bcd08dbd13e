// fusetag: the game. Opens the window where a display exists, otherwise runs headless.
#include "Autoplay.hpp"
#include "FieldOverrides.hpp"
#include "FramePacer.hpp"
#include "Options.hpp"
#include "Recording.hpp"

#include "engine/assets/AssetFiles.hpp"
#include "engine/core/base/Log.hpp"
#include "engine/core/base/Trace.hpp"
#include "engine/core/frame/Engine.hpp"
#include "engine/input/InputScript.hpp"
#include "engine/inspector/Inspector.hpp"
#include "engine/modules/Modules.hpp"
#include "engine/platform/Window.hpp"
#include "engine/render/RenderSystem.hpp"
#include "engine/services/Assets.hpp"
#include "engine/services/PlayerPrefs.hpp"
#include "game/Register.hpp"
#include "game/data/AudioVolumes.hpp"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <unistd.h>

namespace {

// XDG_DATA_HOME wins, then HOME, then a folder under the current directory. A variable that is set
// but empty counts as unset. With only HOME=/home/u the result is /home/u/.local/share/fusetag.
std::filesystem::path defaultPrefsDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "fusetag";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "fusetag";
    return std::filesystem::current_path() / ".fusetag";
}

// KEY=VALUE; false when there is no '='.
bool splitPref(const std::string& text, std::string& key, std::string& value) {
    auto eq = text.find('=');
    // The split is at the first '=', so a value may hold more of them: "a=b=c" gives key "a" and
    // value "b=c". An empty key is refused, an empty value is not.
    if (eq == std::string::npos || eq == 0)
        return false;
    key = text.substr(0, eq);
    value = text.substr(eq + 1);
    return true;
}

// Needs a running engine, since it writes through PlayerPrefs. The texts go in after the others,
// so for a key given both ways the text is the last write.
void presetPrefs(const app::Options& o) {
    std::string key, value;
    for (const auto& p : o.prefs) {
        if (!splitPref(p, key, value))
            continue; // refused by the command line already
        int n = 0;
        // The number must use up the whole value: "12" is stored as an int, while "12a", "1.5" and
        // a number too large for an int are stored as text.
        auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
        if (ec == std::errc() && end == value.data() + value.size() && !value.empty())
            engine::PlayerPrefs::setInt(key, n);
        else
            engine::PlayerPrefs::setString(key, value);
    }
    // No number test here, so "code=007" keeps its zeros; through the loop above it would become
    // 7.
    for (const auto& p : o.prefTexts) {
        if (!splitPref(p, key, value))
            continue;
        engine::PlayerPrefs::setString(key, value);
    }
}

// Creates the folder and proves it takes a file: the store would otherwise only find out
// at its first write, after the game had started.
std::string checkPrefsDir(const std::filesystem::path& dir) {
    // The error_code overloads keep a bad path from throwing; a folder that already exists is not
    // an error.
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec)
        return "cannot create the folder " + dir.string() + ": " + ec.message();
    if (!std::filesystem::is_directory(dir, ec))
        return dir.string() + " is not a folder";
    // A real file rather than access(): that says yes to root on a read-only disk.
    std::string probe = (dir / ".fusetag-probe.XXXXXX").string();
    // mkostemp writes the name it chose over the X's, so the string must be writable, and the
    // unlink below removes exactly that file.
    const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0)
        return "cannot write in " + dir.string() + ": " + std::strerror(errno);
    ::close(fd);
    ::unlink(probe.c_str());
    // Empty means success, as with the other checks main calls.
    return {};
}

// Headless frames come as fast as the machine plays them: the date moves with the frames
// from the moment the run starts, so the same start and input give the same game.
void headlessClocks(engine::EngineSettings& s) {
    // One manual clock drives both: the wall clock adds its elapsed time to the date read here, so
    // the two cannot drift apart.
    auto clock = std::make_shared<engine::ManualClock>();
    const engine::SystemWallClock wall;
    s.clock = clock;
    s.wallClock =
        std::make_shared<engine::ElapsedWallClock>(wall.utcTicks(), wall.localOffsetTicks(), clock);
}

// The window's frames wait for the cap where its swap does not; the engine measures the
// frame time as it comes, and nothing of the pacing is traced, so replays stay as recorded. The
// window opens with the first frame drawn, so the pacing learns of it then.
struct Pacing {
    app::FramePacer pacer{app::FramePacer::systemClock()};
    const engine::Window* window = nullptr;

    void framePresented(std::optional<int> fps) {
        const engine::RenderSystem* render = engine::RenderSystem::current();
        engine::Window* w = render ? render->window() : nullptr;
        if (!w)
            return;
        if (w != window) {
            window = w;
            const double refresh = w->refreshRate();
            if (fps && *fps == 0)
                w->setVsync(false);
            pacer.setCap(fps ? double(*fps) : refresh > 0 ? refresh : app::FramePacer::kDefaultCap);
            pacer.setVsync(w->vsyncGranted(), refresh);
            return;
        }
        pacer.framePresented();
    }
};

// Returns the exit code so that main can report and leave in one statement.
int usageError(const std::string& text) {
    std::fprintf(stderr, "fusetag: %s\n", text.c_str());
    return app::kUsageError;
}

} // namespace

int main(int argc, char** argv) {
    int code = 0;
    auto parsed = app::parseOptions(argc, argv, code);
    if (!parsed)
        return code;
    app::Options o = *parsed;
    // A replay puts its recorded options in place first.
    std::string recordingError;
    std::unique_ptr<app::Recording> recording = app::Recording::open(o, recordingError);
    if (!recordingError.empty())
        return usageError(recordingError);
    bool window = !o.headless && engine::displayAvailable();

    std::vector<app::FieldOverride> overrides;
    for (const auto& s : o.sets) {
        app::FieldOverride fo;
        if (auto err = app::parseOverride(s, fo); !err.empty())
            return usageError("--set: " + err);
        overrides.push_back(std::move(fo));
    }
    if (!o.prefsDir.empty())
        if (auto err = checkPrefsDir(o.prefsDir); !err.empty())
            return usageError("--prefs-dir: " + err);
    // Read once here so a missing or broken script stops the run before it starts; the
    // loader has said what is wrong.
    if (!o.input.empty()) {
        auto script = engine::InputScript::load(o.input);
        if (!script || !script->errors().empty())
            return app::kUsageError;
    }

    engine::EngineSettings s;
    s.assetsDir = engine::defaultAssetsDir();
    s.fixedFrameTime = !window;
    if (window)
        s.clock = std::make_shared<engine::SystemClock>();
    else
        headlessClocks(s);
    if (o.window) {
        s.screenWidth = o.window->width;
        s.screenHeight = o.window->height;
    }
    s.seed = o.seed ? *o.seed : (window ? std::random_device{}() : 1);
    auto prefsDir = o.prefsDir.empty() ? defaultPrefsDir() : std::filesystem::path(o.prefsDir);
    s.prefs = std::make_unique<engine::PrefsStore>(prefsDir / "prefs.json");
    s.openUrls = window;
    s.installedPackages = o.installed;
    if (recording)
        recording->configure(s, prefsDir);

    engine::Engine engine(std::move(s));
    if (!window)
        if (auto err = app::checkOptions(o, engine.settings().frameTime); !err.empty())
            return usageError(err);
    if (!o.trace.empty())
        if (auto err = engine.trace().open(o.trace); !err.empty())
            return usageError("--trace: " + err);
    if (auto err = engine.loadBuildList(); !err.empty()) {
        engine::Log::error("Cannot start: " + err);
        return 1;
    }

    engine::installModules(engine, app::moduleOptions(o, window));
    engine::installInspector(engine); // F1; none headless
    game::registerTypes();
    for (const auto& fo : overrides)
        if (auto err = app::checkOverride(fo); !err.empty())
            return usageError(err);
    if (o.autoplay)
        engine.addSubsystem(app::makeAutoplay());
    app::FieldOverrides* applied = nullptr;
    if (!overrides.empty()) {
        auto sub = std::make_unique<app::FieldOverrides>(engine, std::move(overrides));
        applied = sub.get();
        engine.addSubsystem(std::move(sub));
    }

    if (recording)
        recording->attach(engine);
    presetPrefs(o);
    game::data::AudioVolumes::apply();

    std::string start = o.scene.empty() ? engine.firstScene() : o.scene;
    if (auto err = engine.loadSceneNow(start); !err.empty()) {
        std::fprintf(stderr, "fusetag: the scene '%.80s%s' did not load: %.240s\n", start.c_str(),
                     start.size() > 80 ? "..." : "", err.c_str());
        return 1;
    }

    const double frameTime = engine.settings().frameTime;
    Pacing pacing;
    while (!engine.quitRequested()) {
        if (recording && !recording->beforeFrame())
            break;
        engine.runFrame();
        if (recording && !recording->afterFrame())
            break;
        if (window)
            pacing.framePresented(o.fps);
        const auto& t = engine.time();
        if (o.frames && long(t.frameCount) >= *o.frames)
            break;
        if (o.seconds && !window && double(t.frameCount) * frameTime >= *o.seconds - 1e-9)
            break;
        if (o.seconds && window && t.realtime >= *o.seconds)
            break;
    }
    const double gameTime = engine.time().time;
    const engine::RenderSystem* render = engine::RenderSystem::current();
    const bool shotTried = render && render->screenshotTried();
    const bool shotWritten = render && render->screenshotWritten();
    if (recording)
        recording->endRun();
    engine.shutdown();

    int exitCode = recording ? recording->finish() : 0;
    if (applied) {
        if (applied->failed())
            exitCode = app::kUsageError; // the refusal was logged where it happened
        for (const app::FieldOverride* fo : applied->notFound()) {
            const std::string name = fo->path + ":" + fo->type + "." + fo->field;
            std::fprintf(stderr, "fusetag: --set %.80s%s: no scene of this run has the object\n",
                         name.c_str(), name.size() > 80 ? "..." : "");
            exitCode = app::kUsageError;
        }
    }
    if (!o.screenshot.empty() && !shotWritten) {
        if (!shotTried)
            std::fprintf(stderr,
                         "fusetag: no screenshot written: the game stopped at %.2f s of game "
                         "time, before --at %g\n",
                         gameTime, o.at);
        exitCode = exitCode ? exitCode : 1;
    }
    return exitCode;
}
