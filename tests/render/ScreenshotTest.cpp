// Screenshots: a scene drawn in a window under Xvfb, and offscreen in a headless run, is
// written as a PNG that shows the sky, the lit shapes where the camera sees them and the
// interface on top (a backdrop canvas under the shapes). Drawing runs in a child process (the
// window needs its own display, and the GL driver's allocations are not ours to check for leaks).
#include "engine/render/Screenshot.hpp"
#include "engine/core/frame/Engine.hpp"
#include "engine/modules/Modules.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <stb_image.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

using namespace engine;

constexpr const char* scene = R"({
  "settings": {"render": {"skyColor": [0.2, 0.4, 0.9], "horizonColor": [0.7, 0.8, 0.95]}},
  "objects": [
  {"name": "Camera", "tag": "MainCamera", "position": [0, 3, -10], "rotation": [12, 0, 0],
   "components": [{"type": "Camera", "fieldOfView": 60}]},
  {"name": "Sun", "rotation": [50, -30, 0], "components": [{"type": "Light"}]},
  {"name": "Floor", "position": [0, -0.5, 0], "scale": [20, 1, 20],
   "components": [{"type": "MeshRenderer", "shape": "box", "color": [0.55, 0.6, 0.5, 1]}]},
  {"name": "Red", "position": [2.5, 1, 0], "scale": [1.5, 1.5, 1.5],
   "components": [{"type": "MeshRenderer", "shape": "box", "color": [0.9, 0.1, 0.1, 1]}]},
  {"name": "Blue", "position": [-2.5, 1, 0], "scale": [1.5, 1.5, 1.5],
   "components": [{"type": "MeshRenderer", "shape": "sphere", "color": [0.1, 0.2, 0.95, 1]}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Badge", "components": [{"type": "RectTransform", "anchorMin": [0, 0],
       "anchorMax": [0, 0], "pivot": [0, 0], "anchoredPosition": [40, 40],
       "sizeDelta": [200, 200]}, {"type": "Image", "color": [1, 0.9, 0, 1], "shape": "rounded"}]},
    {"name": "Title", "components": [{"type": "RectTransform", "anchorMin": [0, 1],
       "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [0, 200]},
       {"type": "Text", "text": "Fuse Tag", "fontSize": 120, "alignment": "MiddleCenter",
        "color": [1, 1, 1, 1], "fontStyle": "Bold"}]},
    {"name": "Coin", "components": [{"type": "RectTransform", "anchorMin": [1, 0],
       "anchorMax": [1, 0], "pivot": [1, 0], "anchoredPosition": [-40, 40],
       "sizeDelta": [200, 200]}, {"type": "Image", "sprite": "coin"}]}]}]})";

// A full-screen magenta backdrop behind the scene (ordered above the other canvas, which
// it must still stay under) and a green square on an overlay canvas.
constexpr const char* backdropScene = R"({
  "objects": [
  {"name": "Camera", "tag": "MainCamera", "position": [0, 3, -10], "rotation": [12, 0, 0],
   "components": [{"type": "Camera", "fieldOfView": 60}]},
  {"name": "Sun", "rotation": [50, -30, 0], "components": [{"type": "Light"}]},
  {"name": "Floor", "position": [0, -0.5, 0], "scale": [20, 1, 20],
   "components": [{"type": "MeshRenderer", "shape": "box", "color": [0.55, 0.6, 0.5, 1]}]},
  {"name": "Red", "position": [2.5, 1, 0], "scale": [1.5, 1.5, 1.5],
   "components": [{"type": "MeshRenderer", "shape": "box", "color": [0.9, 0.1, 0.1, 1]}]},
  {"name": "Back", "components": [{"type": "Canvas", "sortingOrder": 5, "behindScene": true}],
   "children": [
    {"name": "Fill", "components": [{"type": "RectTransform", "anchorMin": [0, 0],
       "anchorMax": [1, 1], "sizeDelta": [0, 0]}, {"type": "Image", "color": [1, 0, 1, 1]}]}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Badge", "components": [{"type": "RectTransform", "anchorMin": [0, 0],
       "anchorMax": [0, 0], "pivot": [0, 0], "anchoredPosition": [40, 40],
       "sizeDelta": [200, 200]}, {"type": "Image", "color": [0, 1, 0, 1]}]}]}]})";

// Runs the scene until the screenshot is written; in the child process only.
int renderScene(bool window, const std::string& file, const char* json = scene) {
    EngineSettings s;
    s.fixedFrameTime = true;
    s.echoLog = true;
    Engine engine(std::move(s));
    ModuleOptions mo;
    mo.render = {.window = window, .screenshot = file, .screenshotAt = 0.1};
    mo.audio.device = window;
    mo.ads.scripted = true;
    installModules(engine, mo);
    if (!engine.loadSceneFromJson(nlohmann::json::parse(json)).empty())
        return 3;
    for (int i = 0; i < 600 && !engine.quitRequested(); ++i)
        engine.runFrame();
    engine.shutdown();
    return std::filesystem::exists(file) ? 0 : 4;
}

// Runs this test binary again with `filter`, under `wrapper` when given.
int runChild(const std::vector<std::string>& wrapper, const std::string& filter,
             const std::string& file) {
    std::vector<std::string> args = wrapper;
    args.push_back(std::filesystem::read_symlink("/proc/self/exe").string());
    args.push_back("--gtest_filter=" + filter);
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string v = *e;
        if (v.rfind("ASAN_OPTIONS=", 0) != 0 && v.rfind("FUSETAG_SHOT", 0) != 0)
            env.push_back(v);
    }
    // The GL driver keeps allocations to the end of the process; they are not ours.
    const char* asan = std::getenv("ASAN_OPTIONS");
    env.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") +
                  "detect_leaks=0");
    env.push_back("FUSETAG_SHOT_CHILD=1");
    env.push_back("FUSETAG_SHOT_FILE=" + file);
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

bool onPath(const char* program) {
    const char* path = std::getenv("PATH");
    std::string p = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= p.size()) {
        std::size_t end = p.find(':', start);
        std::string dir =
            p.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0)
            return true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}

struct Pixels {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    [[nodiscard]] glm::ivec3 at(int x, int yUp) const { // y from the bottom, like the screen
        int row = h - 1 - yUp;
        const unsigned char* p = &rgb[std::size_t((row * w + x) * 3)];
        return {p[0], p[1], p[2]};
    }
};

Pixels load(const std::string& file) {
    Pixels px;
    int n = 0;
    unsigned char* data = stbi_load(file.c_str(), &px.w, &px.h, &n, 3);
    if (data) {
        px.rgb.assign(data, data + std::size_t(px.w * px.h * 3));
        stbi_image_free(data);
    }
    return px;
}

void checkPicture(const std::string& file) {
    Pixels px = load(file);
    ASSERT_EQ(px.w, 540);
    ASSERT_EQ(px.h, 960);
    // Sky above: blue over red.
    glm::ivec3 sky = px.at(270, 900);
    EXPECT_GT(sky.b, sky.r + 40) << "sky " << sky.r << "," << sky.g << "," << sky.b;
    // The yellow badge sits in the lower-left corner (20..120 pixels).
    glm::ivec3 badge = px.at(70, 70);
    EXPECT_GT(badge.r, 200);
    EXPECT_GT(badge.g, 180);
    EXPECT_LT(badge.b, 80);
    // The coin's picture, made while the frame was drawn, fills the lower-right corner.
    glm::ivec3 coin = px.at(470, 70);
    EXPECT_GT(coin.r, 180) << "coin " << coin.r << "," << coin.g << "," << coin.b;
    EXPECT_GT(coin.g, 110);
    EXPECT_LT(coin.b, 80);
    // The title's white letters cover part of the top band.
    int white = 0;
    for (int y = 860; y < 960; ++y)
        for (int x = 0; x < 540; ++x) {
            glm::ivec3 c = px.at(x, y);
            white += c.r > 230 && c.g > 230 && c.b > 230;
        }
    EXPECT_GT(white, 500);
    // The red box is right of centre (the camera's +X), the blue ball left of it.
    int redRight = 0, redLeft = 0, blueLeft = 0, blueRight = 0;
    for (int y = 150; y < 800; ++y)
        for (int x = 0; x < 540; ++x) {
            glm::ivec3 c = px.at(x, y);
            bool red = c.r > 120 && c.g < 70 && c.b < 70;
            bool blue = c.b > 120 && c.r < 70 && c.g < 110;
            (x > 270 ? redRight : redLeft) += red;
            (x < 270 ? blueLeft : blueRight) += blue;
        }
    EXPECT_GT(redRight, 500);
    EXPECT_LT(redLeft, 20);
    EXPECT_GT(blueLeft, 500);
    EXPECT_LT(blueRight, 20);
    // Lit and shaded sides: the red box shows a bright face and a dark one.
    int bright = 0, dark = 0;
    for (int y = 150; y < 800; ++y)
        for (int x = 270; x < 540; ++x) {
            glm::ivec3 c = px.at(x, y);
            if (c.r > 40 && c.r > 3 * c.g && c.r > 3 * c.b) {
                bright += c.r > 190;
                dark += c.r < 130;
            }
        }
    EXPECT_GT(bright, 50);
    EXPECT_GT(dark, 50);
}

std::string shotFile(const char* name) {
    return (std::filesystem::temp_directory_path() /
            ("fusetag_" + std::string(name) + "_" + std::to_string(getpid()) + ".png"))
        .string();
}

TEST(ScreenshotTest, AWindowUnderXvfbWritesThePictureOfTheScene) {
    if (std::getenv("FUSETAG_SHOT_CHILD")) {
        std::string file = std::getenv("FUSETAG_SHOT_FILE");
        ASSERT_EQ(renderScene(true, file), 0);
        checkPicture(file);
        return;
    }
    if (!onPath("xvfb-run") || !onPath("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed";
    std::string file = shotFile("window");
    // xvfb-run -a can lose a race for a display number to a run started beside it.
    int rc = -1;
    for (int attempt = 0; attempt < 3 && rc != 0; ++attempt)
        rc = runChild({"xvfb-run", "-a", "-s", "-screen 0 1280x1024x24"},
                      "ScreenshotTest.AWindowUnderXvfbWritesThePictureOfTheScene", file);
    ASSERT_EQ(rc, 0) << "the drawing process failed";
    checkPicture(file);
    std::filesystem::remove(file);
}

TEST(ScreenshotTest, AHeadlessRunDrawsTheScreenshotFrameOffscreen) {
    if (std::getenv("FUSETAG_SHOT_CHILD")) {
        std::string file = std::getenv("FUSETAG_SHOT_FILE");
        unsetenv("DISPLAY");
        ASSERT_EQ(renderScene(false, file), 0);
        checkPicture(file);
        return;
    }
    std::string file = shotFile("offscreen");
    int rc = runChild({}, "ScreenshotTest.AHeadlessRunDrawsTheScreenshotFrameOffscreen", file);
    ASSERT_EQ(rc, 0) << "the drawing process failed";
    checkPicture(file);
    std::filesystem::remove(file);
}

void checkBackdrop(const std::string& file) {
    Pixels px = load(file);
    ASSERT_EQ(px.w, 540);
    ASSERT_EQ(px.h, 960);
    auto magenta = [](glm::ivec3 c) { return c.r > 200 && c.b > 200 && c.g < 60; };
    // The backdrop covers the sky...
    glm::ivec3 sky = px.at(270, 900);
    EXPECT_TRUE(magenta(sky)) << "sky " << sky.r << "," << sky.g << "," << sky.b;
    // ...but not the floor or the box, drawn in front of it.
    glm::ivec3 floor = px.at(270, 300);
    EXPECT_FALSE(magenta(floor)) << "floor " << floor.r << "," << floor.g << "," << floor.b;
    int red = 0;
    for (int y = 150; y < 800; ++y)
        for (int x = 270; x < 540; ++x) {
            glm::ivec3 c = px.at(x, y);
            red += c.r > 120 && c.g < 70 && c.b < 70;
        }
    EXPECT_GT(red, 500);
    // The overlay canvas is drawn over the 3D picture.
    glm::ivec3 badge = px.at(70, 70);
    EXPECT_TRUE(badge.g > 200 && badge.r < 60 && badge.b < 60)
        << "badge " << badge.r << "," << badge.g << "," << badge.b;
}

TEST(ScreenshotTest, ABackdropCanvasIsDrawnBehindTheShapesAndAnOverlayOverThem) {
    if (std::getenv("FUSETAG_SHOT_CHILD")) {
        std::string file = std::getenv("FUSETAG_SHOT_FILE");
        unsetenv("DISPLAY");
        ASSERT_EQ(renderScene(false, file, backdropScene), 0);
        return;
    }
    std::string file = shotFile("backdrop");
    int rc = runChild(
        {}, "ScreenshotTest.ABackdropCanvasIsDrawnBehindTheShapesAndAnOverlayOverThem", file);
    ASSERT_EQ(rc, 0) << "the drawing process failed";
    checkBackdrop(file);
    std::filesystem::remove(file);
}

TEST(ScreenshotTest, ALinkPlantedAtTheTemporaryNameIsNotFollowed) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("fusetag_link_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path victim = dir / "victim.txt";
    std::ofstream(victim) << "keep me";
    fs::create_symlink(victim, dir / "shot.png.part");

    const std::vector<std::uint8_t> rgba(4 * 4 * 4, 200);
    ASSERT_EQ(writePng(dir / "shot.png", 4, 4, rgba), "");
    std::ifstream in(victim);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "keep me");
    Pixels px = load((dir / "shot.png").string());
    EXPECT_EQ(px.w, 4);
    EXPECT_EQ(px.at(0, 0), glm::ivec3(200));
    int left = 0; // only the planted link and the victim besides the picture
    for (const auto& entry : fs::directory_iterator(dir))
        left += entry.path().filename() != "shot.png";
    EXPECT_EQ(left, 2);
    fs::remove_all(dir);
}

} // namespace
