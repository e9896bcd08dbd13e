// Whole frames of a scene with 200 lit shapes and 50 interface elements, drawn in a
// 540 x 960 window with shadows, as the game runs them (every module, then drawing and
// the buffer swap). Without a display the program runs itself again under xvfb-run, so
// the figure is software rendering (Mesa llvmpipe). Reports frames per second.
// FUSETAG_BENCH_PICTURE=FILE.png writes the last frame drawn, to check what was measured.
#include "engine/core/frame/Engine.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/inspector/Inspector.hpp"
#include "engine/modules/Modules.hpp"
#include "engine/platform/Window.hpp"
#include "engine/render/Light.hpp"
#include "engine/render/RenderSystem.hpp"
#include "engine/render/Screenshot.hpp"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

// Builds the benchmark scene in memory as one JSON object, so no scene file is read. The brace
// depth matters: a list of pairs whose first item is a string becomes an object, and the
// additional pair of braces around a single component makes an array of one.
json benchScene() {
    json objects = json::array();
    objects.push_back({{"name", "Camera"},
                       {"tag", "MainCamera"},
                       {"position", {0, 14, -22}},
                       {"rotation", {32, 0, 0}},
                       {"components", {{{"type", "Camera"}}}}});
    objects.push_back({{"name", "Sun"},
                       {"rotation", {50, -30, 0}},
                       {"components", {{{"type", "Light"}, {"shadows", "Soft"}}}}});
    objects.push_back(
        {{"name", "Floor"},
         {"position", {0, -0.5, 0}},
         {"scale", {40, 1, 40}},
         {"components", {{{"type", "MeshRenderer"}, {"color", {0.5, 0.6, 0.5, 1}}}}}});
    const char* shapes[] = {"box", "sphere", "capsule", "cylinder", "cone"};
    // 199 shapes and the floor make the 200 meshes.
    for (int i = 0; i < 199; ++i) {
        // For example, i = 57 gives gx 7 and gz 5: position (5, 0.6, 2), a turn of 57 * 17 % 360 =
        // 249, and shapes[2], a capsule. Colour, height and shape repeat on the different cycles
        // 7, 3 and 5, so neighbours differ while the scene stays the same on each run.
        int gx = i % 10, gz = i / 10; // a 10 x 20 field, all in view
        float hue = float(i % 7) / 7.0f;
        objects.push_back(
            {{"name", "Shape" + std::to_string(i)},
             {"position", {-9 + gx * 2, 0.6 + 0.2 * (i % 3), -6 + gz * 1.6}},
             {"rotation", {0, i * 17 % 360, 0}},
             {"scale", {0.9, 0.9, 0.9}},
             {"components",
              {{{"type", "MeshRenderer"},
                {"shape", shapes[i % 5]},
                {"color", {0.3 + 0.7 * hue, 0.9 - 0.6 * hue, 0.4 + 0.3 * (i % 2), 1}}}}}});
    }
    // 50 interface elements: a top bar, a clock, buttons with labels, icons, a filled bar.
    json children = json::array();
    // Writes the same point as both the lower and the upper anchor, so a caller gives one anchor,
    // an offset from it and a size.
    auto rect = [](glm::vec2 anchor, glm::vec2 pos, glm::vec2 size) {
        return json{{"type", "RectTransform"},
                    {"anchorMin", {anchor.x, anchor.y}},
                    {"anchorMax", {anchor.x, anchor.y}},
                    {"anchoredPosition", {pos.x, pos.y}},
                    {"sizeDelta", {size.x, size.y}}};
    };
    for (int i = 0; i < 16; ++i) {
        // Four columns by four rows. Button 6 is in column 2, row 1, so x = -405 + 540 = 135 and y
        // = -300 - 200 = -500. Steps of 270 and 200 leave gaps of 30 and 40 between buttons of 240
        // x 160.
        float x = -405 + float(i % 4) * 270, y = -300 - float(i / 4) * 200;
        children.push_back(
            {{"name", "Button" + std::to_string(i)},
             {"components",
              {rect({0.5f, 1}, {x, y}, {240, 160}),
               {{"type", "Image"}, {"shape", "rounded"}, {"color", {0.2, 0.5, 0.9, 0.9}}},
               {{"type", "Button"}}}},
             {"children",
              {{{"name", "Label"},
                {"components",
                 {rect({0.5f, 0.5f}, {0, 0}, {240, 160}),
                  {{"type", "Text"},
                   {"text", "Item " + std::to_string(i)},
                   {"fontSize", 44},
                   {"alignment", "MiddleCenter"},
                   {"color", {1, 1, 1, 1}}}}}}}}});
    }
    const char* icons[] = {"coin", "star", "heart", "bomb", "gem", "lock", "play", "gift"};
    // Two rows of eight, so each picture name is used twice. Icon 11 is in column 3, row 1: x = 70
    // + 390 = 460, y = 120 + 130 = 250, with the picture "bomb".
    for (int i = 0; i < 16; ++i)
        children.push_back(
            {{"name", "Icon" + std::to_string(i)},
             {"components",
              {rect({0, 0}, {70 + float(i % 8) * 130, 120 + float(i / 8) * 130}, {110, 110}),
               {{"type", "Image"}, {"sprite", icons[i % 8]}}}}});
    children.push_back({{"name", "Clock"},
                        {"components",
                         {rect({0.5f, 1}, {0, -120}, {400, 140}),
                          {{"type", "Text"},
                           {"text", "0:59"},
                           {"fontSize", 110},
                           {"alignment", "MiddleCenter"},
                           {"fontStyle", "Bold"},
                           {"color", {1, 1, 1, 1}}}}}});
    children.push_back({{"name", "Bar"},
                        {"components",
                         {rect({0.5f, 1}, {0, -220}, {700, 40}),
                          {{"type", "Image"},
                           {"imageType", "Filled"},
                           {"fillMethod", "Horizontal"},
                           {"fillAmount", 0.6},
                           {"color", {1, 0.8, 0.1, 1}}}}}});
    children.push_back({{"name", "Backdrop"},
                        {"components",
                         {rect({0.5f, 0}, {0, 60}, {1080, 120}),
                          {{"type", "Image"},
                           {"sprite", "stripes"},
                           {"uvRect", {0, 0, 8, 1}},
                           {"color", {1, 1, 1, 0.3}}}}}});
    // The children are copied into the canvas here, so an element has to be added to the list
    // before this point.
    objects.push_back(
        {{"name", "Canvas"}, {"components", {{{"type", "Canvas"}}}}, {"children", children}});
    objects.push_back({{"name", "EventSystem"}, {"components", {{{"type", "EventSystem"}}}}});
    return {{"objects", objects}};
}

// Everything before the state loop is untimed setup, done in order: engine, modules, window check,
// optional inspector, scene, shadow choice, warm-up. The benchmark library may call this function
// several times for one pair of arguments while it looks for an iteration count, and each call
// builds its own engine.
void BM_Frame(benchmark::State& state) {
    engine::EngineSettings s;
    s.echoLog = false;
    engine::Engine engine(std::move(s));
    engine::ModuleOptions mo;
    mo.render.window = true;
    mo.audio.device = true;
    mo.ads.scripted = true;
    engine::installModules(engine, mo);
    auto* render = engine.subsystem<engine::RenderSystem>();
    // A null render system is ruled out here too, as the code after the loop uses the pointer
    // without another test.
    if (!render || !render->hasWindow()) {
        state.SkipWithError("no window");
        return;
    }
    // The inspector built in, as the game has it, and left closed.
    if (state.range(1) == 1 && !engine::installInspector(engine)) {
        state.SkipWithError("no inspector");
        return;
    }
    // An empty string means the scene loaded; otherwise the text becomes the benchmark's error.
    if (auto err = engine.loadSceneFromJson(benchScene()); !err.empty()) {
        state.SkipWithError(err.c_str());
        return;
    }
    // Spin the shapes so every frame moves them.
    std::vector<engine::Transform*> spinning;
    // The rfind call with position 0 is a prefix test, so it picks Shape0 to Shape198 and passes
    // over the floor and the interface. The pointers are borrowed from the scene's objects, so
    // these must outlive the loop.
    engine.forEachObject([&](engine::GameObject& o) {
        if (o.name().rfind("Shape", 0) == 0)
            spinning.push_back(&o.transform());
    });
    // The scene is built with soft shadows and changed here, so both settings share one
    // description. This comes before the warm-up, which then draws in the same mode as the
    // measured frames.
    if (state.range(0) == 0)
        engine.forEachObject([](engine::GameObject& o) {
            if (auto* l = o.getComponent<engine::Light>())
                l->shadows = engine::LightShadows::None;
        });
    for (int i = 0; i < 10; ++i)
        engine.runFrame(); // warm up (shader compile, atlas, pictures)
    // The turning of the shapes is inside the timed part, so its cost counts towards the frame.
    for (auto _ : state) {
        for (auto* t : spinning)
            t->rotate(glm::vec3(0, 1, 0), 2.0f);
        engine.runFrame();
    }
    // FUSETAG_BENCH_PICTURE=file.png keeps a picture of the last frame, to look at.
    if (const char* picture = std::getenv("FUSETAG_BENCH_PICTURE"); picture && *picture) {
        // Runs after the timed loop, so reading back the pixels costs the figure nothing. The
        // result of the write is dropped: a picture that can't be saved does not fail the
        // benchmark.
        glm::ivec2 size = render->surfaceSize();
        (void)engine::writePng(picture, size.x, size.y, render->readPixels());
    }
    // A rate counter is divided by the elapsed time, which is wall time here because of
    // UseRealTime: 600 frames in 3 seconds give 200.
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    // These two are plain values read once after the loop, not sums over the frames or rates.
    state.counters["drawCalls"] = render->stats().drawCalls;
    state.counters["objects"] = render->stats().objects;
}
// Arguments: 1 with the sun's soft shadows (the game's look), 0 without; then 1 with the
// F1 inspector installed but closed, 0 without it.
BENCHMARK(BM_Frame)
    ->ArgNames({"shadows", "inspector"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // The variable marks the second start. Without it, a run that still finds no display under
    // xvfb-run would start itself again without end.
    if (!std::getenv("FUSETAG_BENCH_CHILD") && !engine::displayAvailable()) {
        // No display here: run again on a virtual one.
        std::vector<std::string> args = {"xvfb-run", "-a", "-s", "-screen 0 1280x1024x24"};
        char self[4096] = {};
        // readlink adds no terminating zero, so the string is built from the returned length. If
        // the link can't be read, argv[0] stands in.
        ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        args.push_back(n > 0 ? std::string(self, std::size_t(n)) : std::string(argv[0]));
        // The benchmark's own flags, such as a filter, are passed on to the second start.
        for (int i = 1; i < argc; ++i)
            args.push_back(argv[i]);
        // execvp takes pointers to mutable characters, ended by a null. They point into the
        // strings of args, which must not change or grow from here on.
        std::vector<char*> av;
        for (auto& a : args)
            av.push_back(a.data());
        av.push_back(nullptr);
        setenv("FUSETAG_BENCH_CHILD", "1", 1);
        // On success this never returns, as the new program replaces this one. The lines below run
        // only when xvfb-run could not be started.
        execvp("xvfb-run", av.data());
        std::perror("xvfb-run");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
