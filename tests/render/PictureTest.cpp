// The mipmap chain made on the CPU: every level down to 1 x 1, each a 2 x 2 average of
// the one above, odd edges clamped rather than read past. Built-in pictures, made in
// bands of rows on several threads, have every row as their pattern says.
#include "engine/render/Picture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>

using namespace engine;

namespace {

Picture filled(int w, int h, auto valueAt) {
    Picture p;
    p.width = w;
    p.height = h;
    p.rgba.resize(std::size_t(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c)
                p.rgba[std::size_t((y * w + x) * 4 + c)] = std::uint8_t(valueAt(x, y, c));
    return p;
}

TEST(PictureTest, MipLevelsHalveDownToOnePixel) {
    const std::pair<int, int> sizes[] = {{256, 256}, {128, 32}, {5, 3}, {1, 7}, {1, 1}};
    for (auto [w, h] : sizes) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        auto levels = mipLevels(filled(w, h, [](int, int, int) { return 9; }));
        for (const Picture& m : levels) {
            w = std::max(1, w / 2);
            h = std::max(1, h / 2);
            EXPECT_EQ(m.width, w);
            EXPECT_EQ(m.height, h);
            ASSERT_EQ(m.rgba.size(), std::size_t(w * h * 4));
            for (auto v : m.rgba)
                EXPECT_EQ(v, 9);
        }
        EXPECT_EQ(w, 1);
        EXPECT_EQ(h, 1);
    }
}

TEST(PictureTest, MipLevelsAverageEachChannelAndClampOddEdges) {
    // 3 x 1: the second level's one pixel averages columns 0 and 1; column 2 is dropped.
    Picture p = filled(3, 1, [](int x, int, int c) { return x * 100 + c; });
    auto levels = mipLevels(p);
    ASSERT_EQ(levels.size(), 1u);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(levels[0].rgba[std::size_t(c)], 50 + c);
    // 1 x 2: the row is clamped, so the two rows are averaged with themselves.
    auto tall = mipLevels(filled(1, 2, [](int, int y, int) { return y ? 255 : 0; }));
    ASSERT_EQ(tall.size(), 1u);
    EXPECT_EQ(tall[0].rgba[0], 128);
}

TEST(PictureTest, EveryRowOfABuiltInPictureIsMade) {
    struct Case {
        const char* name;
        int size;
        std::function<int(int x, int y)> alpha; // expected, or -1 where any value will do
    };
    const Case cases[] = {
        {"checker", 128, [](int x, int y) { return (x / 32 + 3 - y / 32) % 2 == 0 ? 255 : 0; }},
        {"gradient", 64,
         [](int, int y) { return int(std::lround((1 - (float(y) + 0.5f) / 64) * 255)); }},
        // The disc's middle column: opaque but for its rim, clear at the top and bottom.
        {"circle", 128,
         [](int x, int y) {
             if (x != 64)
                 return -1;
             return y >= 6 && y <= 121 ? 255 : (y == 0 || y == 127 ? 0 : -1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Picture* p = PictureLibrary::find(c.name);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->width, c.size);
        ASSERT_EQ(p->height, c.size);
        int wrong = 0;
        for (int y = 0; y < c.size; ++y)
            for (int x = 0; x < c.size; ++x) {
                int want = c.alpha(x, y);
                int got = p->rgba[std::size_t((y * c.size + x) * 4 + 3)];
                if (want >= 0 && got != want && wrong++ < 5)
                    ADD_FAILURE() << "(" << x << ", " << y << "): alpha " << got << ", not "
                                  << want;
            }
        EXPECT_EQ(wrong, 0);
    }
}

} // namespace
