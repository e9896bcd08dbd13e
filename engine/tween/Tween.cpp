/*
 * Turns each request into a track of two callbacks, one that prepares the start and one that
 * applies eased progress, and hands it to the current tween system. The returned handle holds only
 * an id, so its methods look the tween up again on each call. Start values read from an object are
 * taken when the tween begins, not when it is requested, which is why a delay can still be chained
 * on afterwards.
 */
#include "engine/tween/Tween.hpp"

#include "engine/core/base/Log.hpp"
#include "engine/core/base/Math.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/tween/TweenSystem.hpp"
#include "engine/ui/RectTransform.hpp"

#include <memory>

namespace engine {

namespace {

// Logs because a tween was asked for and cannot start; the handle's own methods use
// TweenSystem::current() directly and stay quiet without a system.
TweenSystem* system() {
    TweenSystem* s = TweenSystem::current();
    if (!s)
        Log::error("Tweens need the tween module: install it before starting one.");
    return s;
}

// Without a system the result is a default handle with id 0, so chained setters can still be
// called.
TweenHandle startTrack(GameObject& owner, TweenTrack track, float seconds) {
    TweenSystem* s = system();
    return s ? TweenHandle(s->start(owner, std::move(track), seconds)) : TweenHandle();
}

// A vector value eased from wherever it is when the tween begins to `to`.
template <class Get, class Set> TweenTrack vectorTrack(Get get, Set set, glm::vec3 to) {
    // Shared because the two callbacks are separate: the first writes the start, the second reads
    // it at each step. From 2 to 10, progress 0.25 gives 4, and an overshooting 1.1 gives 10.8.
    auto from = std::make_shared<glm::vec3>(0.0f);
    return {[from, get] { *from = get(); },
            [from, set, to](float e) { set(*from + (to - *from) * e); }};
}

} // namespace

TweenHandle& TweenHandle::setEase(Ease ease) {
    if (TweenSystem* s = TweenSystem::current())
        s->setEase(id_, ease);
    return *this;
}

TweenHandle& TweenHandle::setLoop(LoopMode mode, int cycles) {
    if (TweenSystem* s = TweenSystem::current())
        s->setLoop(id_, mode, cycles);
    return *this;
}

TweenHandle& TweenHandle::setDelay(float seconds) {
    if (TweenSystem* s = TweenSystem::current())
        s->setDelay(id_, seconds);
    return *this;
}

bool TweenHandle::isRunning() const {
    TweenSystem* s = TweenSystem::current();
    return s && s->isRunning(id_);
}

void TweenHandle::cancel() {
    if (TweenSystem* s = TweenSystem::current())
        s->cancel(id_);
}

TweenHandle Tween::moveLocal(Transform& target, glm::vec3 to, float seconds) {
    Ref<Transform> t(target);
    return startTrack(target.gameObject(),
                      vectorTrack([t] { return t->localPosition(); },
                                  [t](glm::vec3 v) { t->setLocalPosition(v); }, to),
                      seconds);
}

TweenHandle Tween::scale(Transform& target, glm::vec3 to, float seconds) {
    Ref<Transform> t(target);
    return startTrack(
        target.gameObject(),
        vectorTrack([t] { return t->localScale(); }, [t](glm::vec3 v) { t->setLocalScale(v); }, to),
        seconds);
}

TweenHandle Tween::rotateAround(Transform& target, glm::vec3 axis, float degrees, float seconds) {
    Ref<Transform> t(target);
    // Turned by steps, so the object keeps any turning done to it meanwhile.
    auto applied = std::make_shared<float>(0.0f);
    TweenTrack track{[applied] { *applied = 0; },
                     [t, applied, axis, degrees](float e) {
                         // Only the difference from the last step is turned. With 90 degrees,
                         // going from progress 0.5 to 0.6 turns 54 - 45 = 9; when progress falls,
                         // as in a ping-pong's way back, the difference is negative and the object
                         // turns back.
                         float want = degrees * e;
                         t->rotate(axis, want - *applied, Space::World);
                         *applied = want;
                     }};
    return startTrack(target.gameObject(), std::move(track), seconds);
}

TweenHandle Tween::moveAnchored(RectTransform& target, glm::vec3 to, float seconds) {
    Ref<RectTransform> r(target);
    return startTrack(target.gameObject(),
                      vectorTrack([r] { return glm::vec3(r->anchoredPosition3D()); },
                                  [r](glm::vec3 v) { r->setAnchoredPosition3D(v); }, to),
                      seconds);
}

// The getter is called once, when the tween begins; later changes to the value by others are
// overwritten at the next step.
TweenHandle Tween::value(GameObject& owner, std::function<glm::vec3()> get,
                         std::function<void(glm::vec3)> set, glm::vec3 to, float seconds) {
    return startTrack(owner, vectorTrack(std::move(get), std::move(set), to), seconds);
}

TweenHandle Tween::value(GameObject& owner, float from, float to, float seconds,
                         std::function<void(float)> set) {
    // The begin callback is left empty because the start is given by the caller; the system checks
    // for that before calling it.
    TweenTrack track{{},
                     [set = std::move(set), from, to](float e) { set(from + (to - from) * e); }};
    return startTrack(owner, std::move(track), seconds);
}

void Tween::cancelAll(GameObject& owner) {
    if (TweenSystem* s = TweenSystem::current())
        s->cancelAll(owner);
}

bool Tween::isTweening(const GameObject& owner) {
    TweenSystem* s = TweenSystem::current();
    return s && s->isTweening(owner);
}

} // namespace engine
