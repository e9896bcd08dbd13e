// The shown window's events reach input through the platform's event pump: keys, mouse
// presses in pixels from the bottom-left, and closing the window quits. The window needs
// a display of its own, so the checks run in a child process under Xvfb.
#include "engine/core/frame/Engine.hpp"
#include "engine/input/Input.hpp"
#include "engine/modules/Modules.hpp"
#include "engine/platform/Screen.hpp"
#include "engine/platform/Window.hpp"
#include "engine/render/RenderSystem.hpp"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace engine;

SDL_Event mouseDown(Uint32 window, int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = window;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = SDL_PRESSED;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event key(Uint32 type, SDL_Keycode sym) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    return e;
}

void playInTheWindow() {
    EngineSettings s;
    s.fixedFrameTime = true;
    s.echoLog = true;
    Engine engine(std::move(s));
    ModuleOptions mo;
    mo.render.window = true;
    mo.ads.scripted = true;
    installModules(engine, mo);
    auto* render = engine.subsystem<RenderSystem>();
    ASSERT_TRUE(render && render->hasWindow()) << "no window under Xvfb";
    ASSERT_EQ(engine.loadSceneFromJson(nlohmann::json::parse(R"({"objects": []})")), "");
    engine.runFrame();

    Uint32 id = SDL_GetWindowID(render->window()->handle());
    SDL_Event events[] = {key(SDL_KEYDOWN, SDLK_SPACE), mouseDown(id, 100, 200)};
    for (SDL_Event& e : events)
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    engine.runFrame();
    EXPECT_TRUE(Input::getKeyDown(KeyCode::Space));
    EXPECT_TRUE(Input::getMouseButtonDown(0));
    glm::ivec2 size = render->window()->drawableSize();
    EXPECT_EQ(Input::mousePosition(), glm::vec2(100, float(size.y) - 200));
    EXPECT_FALSE(engine.quitRequested());

    SDL_Event up = key(SDL_KEYUP, SDLK_SPACE);
    ASSERT_EQ(SDL_PushEvent(&up), 1);
    engine.runFrame();
    EXPECT_TRUE(Input::getKeyUp(KeyCode::Space));

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    engine.runFrame();
    EXPECT_TRUE(engine.quitRequested());
    engine.shutdown();
}

// F11 with no window manager (as under xvfb-run): the window covers the display and the
// screen follows its drawable, and every second F11 gives back the window it was.
void toggleFullScreen() {
    EngineSettings s;
    s.fixedFrameTime = true;
    s.echoLog = true;
    Engine engine(std::move(s));
    ModuleOptions mo;
    mo.render.window = true;
    mo.ads.scripted = true;
    installModules(engine, mo);
    auto* render = engine.subsystem<RenderSystem>();
    ASSERT_TRUE(render && render->hasWindow()) << "no window under Xvfb";
    ASSERT_EQ(engine.loadSceneFromJson(nlohmann::json::parse(R"({"objects": []})")), "");
    engine.runFrame();
    Window& window = *render->window();
    const glm::ivec2 windowed = window.drawableSize();
    ASSERT_EQ(windowed, glm::ivec2(540, 960));
    SDL_Rect display;
    ASSERT_EQ(SDL_GetDisplayBounds(0, &display), 0) << SDL_GetError();

    auto screen = [] { return glm::ivec2(Screen::width(), Screen::height()); };
    // The X server answers a resize in its own time.
    auto framesUntil = [&](glm::ivec2 want) {
        for (int i = 0; i < 200 && (screen() != want || window.drawableSize() != want); ++i) {
            SDL_Delay(10);
            engine.runFrame();
        }
    };
    for (int round = 0; round < 2; ++round) {
        SDL_Event f11 = key(SDL_KEYDOWN, SDLK_F11);
        ASSERT_EQ(SDL_PushEvent(&f11), 1);
        engine.runFrame();
        EXPECT_TRUE(window.fullscreen());
        framesUntil({display.w, display.h});
        EXPECT_EQ(screen(), glm::ivec2(display.w, display.h)) << "round " << round;
        EXPECT_EQ(window.drawableSize(), screen()) << "round " << round;

        ASSERT_EQ(SDL_PushEvent(&f11), 1);
        engine.runFrame();
        EXPECT_FALSE(window.fullscreen());
        framesUntil(windowed);
        EXPECT_EQ(screen(), windowed) << "round " << round;
        EXPECT_EQ(window.drawableSize(), windowed) << "round " << round;
    }
    engine.shutdown();
}

// Runs this binary's `filter` again as a child under Xvfb: the window needs a display.
void inXvfb(const std::string& filter) {
    if (std::system("command -v xvfb-run >/dev/null && command -v Xvfb >/dev/null") != 0)
        GTEST_SKIP() << "Xvfb is not installed";
    // The GL driver keeps allocations to the end of the process; they are not ours.
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::string options = (asan ? std::string(asan) + ":" : std::string()) + "detect_leaks=0";
    setenv("ASAN_OPTIONS", options.c_str(), 1);
    setenv("FUSETAG_WINDOW_CHILD", "1", 1);
    const std::string command = "xvfb-run -a -s '-screen 0 1280x1024x24' '" +
                                std::filesystem::read_symlink("/proc/self/exe").string() +
                                "' --gtest_filter=" + filter;
    // xvfb-run -a can lose a race for a display number to a run started beside it.
    int rc = -1;
    for (int attempt = 0; attempt < 3 && rc != 0; ++attempt)
        rc = std::system(command.c_str());
    unsetenv("FUSETAG_WINDOW_CHILD");
    EXPECT_EQ(rc, 0) << "the windowed run failed its checks";
}

TEST(WindowEvents, ReachInputAndClosingTheWindowQuits) {
    if (std::getenv("FUSETAG_WINDOW_CHILD"))
        playInTheWindow();
    else
        inXvfb("WindowEvents.ReachInputAndClosingTheWindowQuits");
}

TEST(WindowEvents, FullScreenWithoutAWindowManagerKeepsWindowAndScreenRight) {
    if (std::getenv("FUSETAG_WINDOW_CHILD"))
        toggleFullScreen();
    else
        inXvfb("WindowEvents.FullScreenWithoutAWindowManagerKeepsWindowAndScreenRight");
}

} // namespace
