// Full screen gives the window back the size and place it had, however the toggles come.
#include "engine/platform/WindowedSize.hpp"

#include <gtest/gtest.h>

namespace {

using engine::WindowedSize;
using Placement = WindowedSize::Placement;

TEST(WindowedSize, LeavingFullScreenGivesBackThePlaceHadBeforeIt) {
    WindowedSize kept;
    EXPECT_FALSE(kept.leave()) << "nothing kept before full screen";

    const Placement window{{540, 960}, {370, 32}};
    kept.enter(window);
    kept.enter({{1280, 1024}, {0, 0}}); // asked again while in full screen
    EXPECT_EQ(kept.leave(), window);
    EXPECT_FALSE(kept.leave()) << "given back once";

    // Every round trip, with the player's resizes and moves between them.
    for (Placement p : {Placement{{720, 960}, {10, 20}}, Placement{{1280, 720}, {0, 0}},
                        Placement{{540, 960}, {-100, 50}}}) {
        kept.enter(p);
        EXPECT_EQ(kept.leave(), p);
    }

    kept.enter(window);
    kept.cancel(); // the platform refused full screen
    EXPECT_FALSE(kept.leave());
    kept.enter({{0, 0}, {0, 0}}); // a window not yet mapped has no size to give back
    EXPECT_FALSE(kept.leave());
}

} // namespace
