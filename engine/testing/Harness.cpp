/*
 * Builds an engine on manual clocks, with log echo and URL opening off, then steps it frame by
 * frame and looks up objects and trace events. Construction order matters: resets come first, then
 * the settings and the engine, and the test's own configure runs last, on an engine whose modules
 * are installed.
 */
#include "engine/testing/Harness.hpp"

#include "engine/modules/Modules.hpp"
#include "engine/platform/Screen.hpp"

#include <cmath>

namespace engine::testing {

namespace {
// A function-local static is built on first use, so an installer can be registered during static
// initialisation of another source file, whatever the order.
std::function<void(Engine&)>& extraInstaller() {
    static std::function<void(Engine&)> f;
    return f;
}
// 2026-01-01 00:00 UTC, in ticks since 0001-01-01.
constexpr std::int64_t defaultWallTicks = 639'028'224'000'000'000;
} // namespace

// One installer is held: a second call replaces the first, and harnesses already built are
// unaffected.
void setModuleInstaller(std::function<void(Engine&)> installer) {
    extraInstaller() = std::move(installer);
}

Harness::Harness(HarnessOptions options) {
    runResets();
    clock_ = std::make_shared<ManualClock>();
    wallClock_ = std::make_shared<ManualWallClock>(defaultWallTicks, 0);
    EngineSettings s;
#ifdef FUSETAG_ASSETS_DIR
    s.assetsDir =
        options.assetsDir.empty() ? std::filesystem::path(FUSETAG_ASSETS_DIR) : options.assetsDir;
#else
    s.assetsDir = options.assetsDir;
#endif
    s.seed = options.seed;
    s.clock = clock_;
    s.wallClock = wallClock_;
    s.echoLog = false;
    s.openUrls = false;
    s.installedPackages = options.installedPackages;
    engine_ = std::make_unique<Engine>(std::move(s));
    // Switched on before the build list and the modules load, so what they emit is captured too.
    engine_->trace().setCapture(true);
    if (options.loadBuildList)
        engine_->loadBuildList(); // a test folder without build.json simply has no list
    ModuleOptions mo;
    mo.ads.scripted = true;
    installModules(*engine_, mo);
    if (extraInstaller())
        extraInstaller()(*engine_);
    if (options.configure)
        options.configure(*engine_);
}

Harness::~Harness() {
    engine_.reset();
}

std::string Harness::loadScene(const nlohmann::json& scene, std::string name) {
    return engine_->loadSceneFromJson(scene, std::move(name));
}

std::string Harness::loadSceneText(std::string_view json, std::string name) {
    // The same reading and error text as the game's own files.
    return engine_->loadSceneText(json, std::move(name), "<memory>");
}

std::string Harness::loadSceneFile(std::string_view name) {
    return engine_->loadSceneNow(name);
}

void Harness::runFrames(int frames) {
    for (int i = 0; i < frames && !engine_->quitRequested(); ++i)
        engine_->runFrame();
}

void Harness::runSeconds(double seconds) {
    // Rounds to the nearest frame: 0.51 s is 30.6 frames and runs 31.
    runFrames(int(std::llround(seconds * 60.0)));
}

// Tests the condition before each frame and once more at the end, so one that already holds runs
// no frame. A limit of 0.5 s allows 30 frames and 31 tests.
bool Harness::runUntil(const std::function<bool()>& done, double maxSeconds) {
    int frames = int(std::llround(maxSeconds * 60.0));
    for (int i = 0; i < frames; ++i) {
        if (done())
            return true;
        if (engine_->quitRequested())
            return done();
        engine_->runFrame();
    }
    return done();
}

GameObject* Harness::find(std::string_view path) const {
    // The active scene wins when both scenes hold the path.
    if (GameObject* o = engine_->activeScene().findPath(path))
        return o;
    return engine_->keptScene().findPath(path);
}

const std::vector<nlohmann::json>& Harness::trace() const {
    return engine_->trace().events();
}

std::vector<nlohmann::json> Harness::events(std::string_view e) const {
    std::vector<nlohmann::json> out;
    // An event without an "e" member counts as kind "", so it matches only an empty e. Matches are
    // copied, so later frames cannot change the result.
    for (const auto& ev : trace())
        if (ev.value("e", "") == e)
            out.push_back(ev);
    return out;
}

} // namespace engine::testing
