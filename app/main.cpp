// fusetag: the game. Opens the window where a display exists, otherwise runs headless.
#include "Autoplay.hpp"
#include "FieldOverrides.hpp"
#include "Options.hpp"

#include "engine/services/Assets.hpp"
#include "engine/core/Engine.hpp"
#include "engine/core/Trace.hpp"
#include "engine/core/Log.hpp"
#include "engine/modules/Modules.hpp"
#include "engine/services/PlayerPrefs.hpp"
#include "engine/render/Window.hpp"

#if FUSETAG_HAS_GAME && __has_include("game/Register.hpp")
#include "game/Register.hpp"
#define FUSETAG_REGISTER_GAME 1
#endif

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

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
    if (eq == std::string::npos || eq == 0)
        return false;
    key = text.substr(0, eq);
    value = text.substr(eq + 1);
    return true;
}

void presetPrefs(const app::Options& o) {
    std::string key, value;
    for (const auto& p : o.prefs) {
        if (!splitPref(p, key, value)) {
            engine::Log::error("--pref expects KEY=VALUE, got \"" + p + "\"");
            continue;
        }
        int n = 0;
        auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
        if (ec == std::errc() && end == value.data() + value.size() && !value.empty())
            engine::PlayerPrefs::setInt(key, n);
        else
            engine::PlayerPrefs::setString(key, value);
    }
    for (const auto& p : o.prefTexts) {
        if (!splitPref(p, key, value)) {
            engine::Log::error("--pref-text expects KEY=VALUE, got \"" + p + "\"");
            continue;
        }
        engine::PlayerPrefs::setString(key, value);
    }
}

} // namespace

int main(int argc, char** argv) {
    int code = 0;
    auto parsed = app::parseOptions(argc, argv, code);
    if (!parsed)
        return code;
    app::Options o = *parsed;
    bool window = !o.headless && engine::displayAvailable();

    std::vector<app::FieldOverride> overrides;
    for (const auto& s : o.sets) {
        app::FieldOverride fo;
        if (auto err = app::parseOverride(s, fo); !err.empty()) {
            std::fprintf(stderr, "fusetag: --set: %s\n", err.c_str());
            return 2;
        }
        overrides.push_back(fo);
    }

    engine::EngineSettings s;
    s.assetsDir = engine::defaultAssetsDir();
    s.fixedFrameTime = !window;
    if (window)
        s.clock = std::make_shared<engine::SystemClock>();
    s.seed = o.seed ? *o.seed : (window ? std::random_device{}() : 1);
    auto prefsDir = o.prefsDir.empty() ? defaultPrefsDir() : std::filesystem::path(o.prefsDir);
    s.prefs = std::make_unique<engine::PrefsStore>(prefsDir / "prefs.json");
    s.openUrls = window;
    s.installedPackages = o.installed;

    engine::Engine engine(std::move(s));
    if (!o.trace.empty())
        if (auto err = engine.trace().open(o.trace); !err.empty()) {
            std::fprintf(stderr, "fusetag: %s\n", err.c_str());
            return 2;
        }
    if (auto err = engine.loadBuildList(); !err.empty()) {
        engine::Log::error("Cannot start: " + err);
        return 1;
    }

    engine::ModuleOptions mo;
    mo.window = window;
    mo.ads = o.ads;
    mo.inputScript = o.input;
    mo.screenshot = o.screenshot;
    mo.screenshotAt = o.at;
    engine::installModules(engine, mo);
#ifdef FUSETAG_REGISTER_GAME
    game::registerTypes();
    if (o.autoplay)
        engine.addSubsystem(app::makeAutoplay());
#else
    if (o.autoplay)
        engine::Log::warning("--autoplay: this build has no game to play.");
#endif
    if (!overrides.empty())
        engine.addSubsystem(app::makeOverrides(std::move(overrides)));

    presetPrefs(o);

    std::string start = o.scene.empty()
                            ? (engine.buildList().empty() ? std::string() : engine.buildList()[0])
                            : o.scene;
    if (auto err = engine.loadSceneNow(start); !err.empty()) {
        std::fprintf(stderr, "fusetag: the scene '%s' did not load: %s\n", start.c_str(),
                     err.c_str());
        return 1;
    }

    const double frameTime = engine.settings().frameTime;
    while (!engine.quitRequested()) {
        engine.runFrame();
        const auto& t = engine.time();
        if (o.frames && long(t.frameCount) >= *o.frames)
            break;
        if (o.seconds && !window && double(t.frameCount) * frameTime >= *o.seconds - 1e-9)
            break;
        if (o.seconds && window && t.realtime >= *o.seconds)
            break;
    }
    engine.shutdown();
    return 0;
}
