// WindowedSize: the window's place kept across full screen, so leaving it gives back the
// size and position the player had; without a window manager nobody else remembers them.
#pragma once

#include <glm/glm.hpp>

#include <optional>

namespace engine {

class WindowedSize {
public:
    struct Placement {
        glm::ivec2 size;     // window coordinates
        glm::ivec2 position; // of the top-left corner, on the desktop
        bool operator==(const Placement&) const = default;
    };

    // Entering full screen from a window placed so. A second call while in full screen
    // keeps the first: the full screen's own placement is no window's.
    void enter(Placement placement) {
        if (!kept_ && placement.size.x > 0 && placement.size.y > 0)
            kept_ = placement;
    }
    // Left full screen: where to put the window back, once; nullopt when nothing was kept.
    std::optional<Placement> leave() {
        auto placement = kept_;
        kept_.reset();
        return placement;
    }
    // Entering failed: the window keeps its place and nothing is to be given back.
    void cancel() { kept_.reset(); }

private:
    std::optional<Placement> kept_;
};

} // namespace engine
