#include "engine/platform/Screen.hpp"

namespace engine {

namespace {
// The one screen of the process; the engine sets it up when it starts.
struct ScreenState {
    int width = 540;
    int height = 960;
    float dpi = 160;
    SafeAreaInsets safeArea{};
    int sleepTimeout = Screen::SystemSetting;
} screen;
} // namespace

int Screen::width() {
    return screen.width;
}
int Screen::height() {
    return screen.height;
}
void Screen::setSize(int width, int height) {
    screen.width = width;
    screen.height = height;
}
SafeAreaInsets Screen::safeAreaInsets() {
    return screen.safeArea;
}
void Screen::setSafeAreaInsets(SafeAreaInsets insets) {
    screen.safeArea = insets;
}
float Screen::dpi() {
    return screen.dpi;
}
void Screen::setDpi(float dpi) {
    screen.dpi = dpi;
}
int Screen::sleepTimeout() {
    return screen.sleepTimeout;
}
void Screen::setSleepTimeout(int timeout) {
    screen.sleepTimeout = timeout;
}

} // namespace engine
