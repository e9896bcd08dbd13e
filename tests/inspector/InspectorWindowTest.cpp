// The inspector in a shown window: F1 from the window's own event queue opens and closes
// it, presses on it stay away from the game while presses elsewhere reach it, and a run
// with it open and looking at everything plays exactly as a run without it. The window
// needs a display of its own, so the checks run in a child process under Xvfb.
#include "engine/core/base/Trace.hpp"
#include "engine/core/frame/Engine.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Reflection.hpp"
#include "engine/core/object/Scene.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/input/Input.hpp"
#include "engine/inspector/Inspector.hpp"
#include "engine/modules/Modules.hpp"
#include "engine/platform/Window.hpp"
#include "engine/render/RenderSystem.hpp"
#include "game/Register.hpp"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace engine;
using nlohmann::json;

constexpr const char* childFlag = "FUSETAG_INSPECTOR_CHILD";

// Runs the test `name` again in a child process on a virtual display (haveXvfb() first);
// true when this is the child and the test should run its checks here.
bool inTheWindow(const std::string& name) {
    if (std::getenv(childFlag))
        return true;
    // The GL driver keeps allocations to the end of the process; they are not ours.
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::string options = (asan ? std::string(asan) + ":" : std::string()) + "detect_leaks=0";
    setenv("ASAN_OPTIONS", options.c_str(), 1);
    setenv(childFlag, "1", 1);
    const std::string command = "xvfb-run -a -s '-screen 0 1280x1024x24' '" +
                                std::filesystem::read_symlink("/proc/self/exe").string() +
                                "' --gtest_filter=" + name;
    // xvfb-run -a can lose a race for a display number to a run started beside it.
    int rc = -1;
    for (int attempt = 0; attempt < 3 && rc != 0; ++attempt)
        rc = std::system(command.c_str());
    unsetenv(childFlag);
    EXPECT_EQ(rc, 0) << "the windowed run failed its checks";
    return false;
}

bool haveXvfb() {
    return std::getenv(childFlag) ||
           std::system("command -v xvfb-run >/dev/null && command -v Xvfb >/dev/null") == 0;
}

// A game in the window at a fixed frame time, so two runs can be compared frame by frame.
struct WindowGame {
    explicit WindowGame(bool withGame) {
        EngineSettings s;
        s.assetsDir = FUSETAG_ASSETS_DIR;
        s.echoLog = false;
        engine = std::make_unique<Engine>(std::move(s));
        engine->trace().setCapture(true);
        if (withGame) {
            EXPECT_EQ(engine->loadBuildList(), "");
        }
        ModuleOptions mo;
        mo.render.window = true;
        mo.ads.scripted = true;
        installModules(*engine, mo);
        if (withGame)
            game::registerTypes();
        render = engine->subsystem<RenderSystem>();
        inspector = installInspector(*engine);
    }
    ~WindowGame() { engine->shutdown(); }

    void push(SDL_Event e) {
        if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP ||
            e.type == SDL_MOUSEMOTION)
            e.button.windowID = SDL_GetWindowID(render->window()->handle());
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }

    // Moves the pointer itself: the interface's back end reads where it is from the
    // platform, not from the events.
    void pointAt(int x, int y) {
        SDL_WarpMouseInWindow(render->window()->handle(), x, y);
        for (int i = 0; i < 3; ++i)
            engine->runFrame();
    }

    std::unique_ptr<Engine> engine;
    RenderSystem* render = nullptr;
    Inspector* inspector = nullptr;
};

SDL_Event key(Uint32 type, SDL_Keycode sym) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    return e;
}

SDL_Event mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
    }
    return e;
}

TEST(InspectorWindow, F1OpensAndClosesAndItsWindowKeepsThePointer) {
    if (!haveXvfb())
        GTEST_SKIP() << "Xvfb is not installed";
    if (!inTheWindow("InspectorWindow.F1OpensAndClosesAndItsWindowKeepsThePointer"))
        return;
    WindowGame g(false);
    ASSERT_TRUE(g.render && g.render->hasWindow()) << "no window under Xvfb";
    ASSERT_NE(g.inspector, nullptr);
    ASSERT_EQ(g.engine->loadSceneFromJson(json::parse(R"({"objects": [{"name": "A"}]})")), "");
    g.engine->runFrame();
    EXPECT_FALSE(g.inspector->isOpen());

    g.push(key(SDL_KEYDOWN, SDLK_F1));
    g.engine->runFrame();
    EXPECT_TRUE(g.inspector->isOpen());
    g.push(key(SDL_KEYUP, SDLK_F1));
    g.engine->runFrame();
    EXPECT_TRUE(g.inspector->isOpen());

    // Over the inspector's window (top-left): the game does not see the press.
    g.pointAt(60, 60);
    g.push(mouse(SDL_MOUSEBUTTONDOWN, 60, 60));
    g.engine->runFrame();
    EXPECT_FALSE(Input::getMouseButtonDown(0));
    g.push(mouse(SDL_MOUSEBUTTONUP, 60, 60));
    g.engine->runFrame();

    // Below it, the game has the pointer.
    glm::ivec2 size = g.render->window()->drawableSize();
    g.pointAt(size.x / 2, size.y - 40);
    g.push(mouse(SDL_MOUSEBUTTONDOWN, size.x / 2, size.y - 40));
    g.engine->runFrame();
    EXPECT_TRUE(Input::getMouseButtonDown(0));
    g.push(mouse(SDL_MOUSEBUTTONUP, size.x / 2, size.y - 40));
    g.engine->runFrame();

    g.push(key(SDL_KEYDOWN, SDLK_F1));
    g.engine->runFrame();
    EXPECT_FALSE(g.inspector->isOpen());
}

// Every object's state as the scene file would write it, plus its transform.
std::string snapshot(Engine& engine) {
    json all = json::array();
    engine.forEachObject([&](GameObject& o) {
        json obj = {{"path", o.path()}, {"active", o.activeSelf()}};
        const Transform& t = o.transform();
        glm::vec3 p = t.localPosition(), s = t.localScale();
        glm::quat q = t.localRotation();
        obj["pose"] = {p.x, p.y, p.z, q.w, q.x, q.y, q.z, s.x, s.y, s.z};
        for (const auto& c : o.components()) {
            json fields = json::object();
            if (const TypeInfo* type = c->typeInfo())
                for (const TypeInfo* ti = type; ti; ti = ti->base)
                    for (const FieldInfo& f : ti->fields)
                        fields[f.name] = f.save(c.get());
            obj["components"].push_back(fields);
        }
        all.push_back(obj);
    });
    return all.dump();
}

std::string traceWithoutRealTime(Engine& engine) {
    json out = json::array();
    for (json e : engine.trace().events()) {
        e.erase("rt");
        out.push_back(e);
    }
    return out.dump();
}

TEST(InspectorWindow, LookingAtEverythingChangesNothing) {
    if (!haveXvfb())
        GTEST_SKIP() << "Xvfb is not installed";
    if (!inTheWindow("InspectorWindow.LookingAtEverythingChangesNothing"))
        return;
    auto play = [](bool look, std::string& trace, std::string& state) {
        WindowGame g(true);
        ASSERT_TRUE(g.render && g.render->hasWindow()) << "no window under Xvfb";
        ASSERT_NE(g.inspector, nullptr);
        ASSERT_EQ(g.engine->loadSceneNow("match"), "");
        if (look) {
            g.inspector->setBrowseAll(true);
            g.inspector->setOpen(true);
        }
        for (int i = 0; i < 240; ++i)
            g.engine->runFrame();
        trace = traceWithoutRealTime(*g.engine);
        state = snapshot(*g.engine);
    };
    std::string closedTrace, closedState, openTrace, openState;
    play(false, closedTrace, closedState);
    play(true, openTrace, openState);
    EXPECT_GT(closedTrace.size(), 100u) << "the match should have played something";
    EXPECT_EQ(openTrace, closedTrace);
    EXPECT_EQ(openState, closedState);
}

} // namespace
