#include "Autoplay.hpp"

#include "engine/core/Log.hpp"

namespace app {

namespace {
// Plays a session: consent, the menu's play button, steering, offers and panels.
class Autoplay final : public engine::Subsystem {
public:
    [[nodiscard]] int order() const override { return -10; }
};
} // namespace

std::unique_ptr<engine::Subsystem> makeAutoplay() {
    return std::make_unique<Autoplay>();
}

} // namespace app
