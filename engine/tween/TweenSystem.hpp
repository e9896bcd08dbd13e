// TweenSystem: the running tweens, advanced in step 7 on scaled game time, in the order
// they were started.
#pragma once

#include "engine/core/frame/Subsystem.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/tween/Easing.hpp"
#include "engine/tween/LoopMode.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

// What a tween changes: `begin` takes the start value when the tween begins (after its
// delay); `apply` sets the value for a point of the eased way (0 start, 1 end).
struct TweenTrack {
    std::function<void()> begin;
    std::function<void(float eased)> apply;
};

class TweenSystem final : public Subsystem {
public:
    [[nodiscard]] int order() const override { return 30; }
    void advance(float dt, float unscaledDt) override;

    // The running engine's tween system, or nullptr when the module is not installed.
    [[nodiscard]] static TweenSystem* current();

    // Starts a tween of `owner`; a duration of 0 or less finishes it at once.
    std::uint64_t start(GameObject& owner, TweenTrack track, float seconds);

    void setEase(std::uint64_t id, Ease ease);
    void setLoop(std::uint64_t id, LoopMode mode, int cycles);
    void setDelay(std::uint64_t id, float seconds);
    void cancel(std::uint64_t id);
    void cancelAll(const GameObject& owner);
    [[nodiscard]] bool isRunning(std::uint64_t id) const;
    [[nodiscard]] bool isTweening(const GameObject& owner) const;
    [[nodiscard]] std::size_t runningCount() const;

private:
    struct Running {
        std::uint64_t id = 0;
        Ref<GameObject> owner;
        TweenTrack track;
        double startedAt = 0; // game time
        float duration = 0;
        float delay = 0;
        Ease ease = Ease::Unset;
        LoopMode loop = LoopMode::Unset;
        int cycles = -1;
        bool begun = false;
        bool ended = false;
    };
    Running* find(std::uint64_t id);
    [[nodiscard]] const Running* find(std::uint64_t id) const;
    void step(Running& tween, double now);

    // Boxed, so a tween started from inside another tween's step cannot move the one
    // being stepped.
    std::vector<std::unique_ptr<Running>> tweens_;
    std::uint64_t nextId_ = 0;
};

} // namespace engine
