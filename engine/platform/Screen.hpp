// Screen: window size, pixel density, the safe area and the sleep timeout.
#pragma once

namespace engine {

// Pixels at each edge that a notch, rounded corners or a system bar cover.
struct SafeAreaInsets {
    int left = 0, right = 0, top = 0, bottom = 0;
    bool operator==(const SafeAreaInsets&) const = default;
};

class Screen {
public:
    static constexpr int NeverSleep = -1;
    static constexpr int SystemSetting = -2;

    // Size of the drawing surface in pixels (the window, or 540 x 960 headless).
    [[nodiscard]] static int width();
    [[nodiscard]] static int height();
    static void setSize(int width, int height);
    // Where the platform reports covered edges; none on desktop windows and headless.
    [[nodiscard]] static SafeAreaInsets safeAreaInsets();
    static void setSafeAreaInsets(SafeAreaInsets insets);
    // Pixels per inch (160 in headless runs unless told otherwise).
    [[nodiscard]] static float dpi();
    static void setDpi(float dpi);
    // NeverSleep keeps the screen awake; the window then inhibits the screen saver.
    [[nodiscard]] static int sleepTimeout();
    static void setSleepTimeout(int timeout);
};

} // namespace engine
