// AdSystem: the ad module's frame hooks. In step 1 it lets the service read the frame's
// input, delivers the service's reports to their handlers, and blocks the game's input
// while a full-screen ad covers the screen. In the window the service's shapes are
// painted over everything else.
#pragma once

#include "engine/adservice/AdService.hpp"
#include "engine/core/frame/Subsystem.hpp"

#include <memory>

namespace engine {

class AdSystem final : public Subsystem {
public:
    explicit AdSystem(std::unique_ptr<AdService> service) : service_(std::move(service)) {}

    // After the input module has built the frame's input (its order is below 0).
    [[nodiscard]] int order() const override { return 50; }
    void beginFrame() override;

    [[nodiscard]] AdService& service() { return *service_; }
    // Swaps the service (tests); handlers registered with the old one are gone.
    void setService(std::unique_ptr<AdService> service) { service_ = std::move(service); }

private:
    std::unique_ptr<AdService> service_;
};

} // namespace engine
