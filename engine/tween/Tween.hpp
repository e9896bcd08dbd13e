// Tween: animates a value of an object from where it is to a target over a time, with an
// easing curve, a loop mode and a delay. Tweens run on scaled game time (they stand still
// at time scale 0), keep running while their object is hidden, end when their object is
// destroyed, and finish at once when their duration is 0.
//
//     Tween::scale(transform(), {1, 1, 1}, 0.4f).setEase(Ease::OutBack).setDelay(0.1f);
#pragma once

#include "engine/tween/Easing.hpp"
#include "engine/tween/LoopMode.hpp"

#include <glm/glm.hpp>

#include <cstdint>
#include <functional>

namespace engine {

class GameObject;
class Transform;
class RectTransform;

// Names a started tween. Setters take effect before the tween's next step; on a tween
// that has ended they do nothing.
class TweenHandle {
public:
    TweenHandle() = default;
    explicit TweenHandle(std::uint64_t id) : id_(id) {}

    // Easing curve; Ease::Unset eases linearly.
    TweenHandle& setEase(Ease ease);
    // Loop mode; LoopMode::Unset plays once. `cycles` below 1 loops endlessly.
    TweenHandle& setLoop(LoopMode mode, int cycles = -1);
    // Seconds of scaled time before it begins; the start value is taken then.
    TweenHandle& setDelay(float seconds);

    // Still animating (or waiting for its delay).
    [[nodiscard]] bool isRunning() const;
    // Stops it where it is.
    void cancel();
    [[nodiscard]] std::uint64_t id() const { return id_; }

private:
    std::uint64_t id_ = 0;
};

class Tween {
public:
    // The local position of `target` to `to`, in world units.
    static TweenHandle moveLocal(Transform& target, glm::vec3 to, float seconds);
    // The local scale of `target` to `to`.
    static TweenHandle scale(Transform& target, glm::vec3 to, float seconds);
    // Turns `target` by `degrees` about the world axis `axis` (a zero axis does nothing),
    // on top of any other turning it does.
    static TweenHandle rotateAround(Transform& target, glm::vec3 axis, float degrees,
                                    float seconds);
    // The anchored position of an interface rectangle to `to`, in canvas units.
    static TweenHandle moveAnchored(RectTransform& target, glm::vec3 to, float seconds);
    // Any value reached through a getter and setter, which must stay usable while `owner`
    // exists. The tween ends when `owner` is destroyed.
    static TweenHandle value(GameObject& owner, std::function<glm::vec3()> get,
                             std::function<void(glm::vec3)> set, glm::vec3 to, float seconds);
    // A number from `from` to `to`, handed to `set` every step.
    static TweenHandle value(GameObject& owner, float from, float to, float seconds,
                             std::function<void(float)> set);

    // Stops every tween of `owner`.
    static void cancelAll(GameObject& owner);
    // Whether `owner` has a tween running.
    [[nodiscard]] static bool isTweening(const GameObject& owner);
};

} // namespace engine
