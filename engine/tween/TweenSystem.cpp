/*
 * Keeps the list of tweens and moves them on in each pass of advance. Progress comes from the game
 * time since a tween started, not from summed frame steps, so errors do not build up. Ending a
 * tween only marks it: lookups skip marked tweens and the end of the pass removes them, so a
 * callback may cancel tweens while the list is being walked.
 */
#include "engine/tween/TweenSystem.hpp"

#include "engine/core/base/Log.hpp"
#include "engine/core/frame/Engine.hpp"
#include "engine/services/Time.hpp"

#include <algorithm>

namespace engine {

namespace {
// Same tolerance as loopPoint: a delay of 0.5 s counts as over at 0.4999995 s.
constexpr double dueEpsilon = 1e-6;
}

TweenSystem* TweenSystem::current() {
    Engine* e = Engine::tryCurrent();
    return e ? e->subsystem<TweenSystem>() : nullptr;
}

std::uint64_t TweenSystem::start(GameObject& owner, TweenTrack track, float seconds) {
    auto t = std::make_unique<Running>();
    t->id = ++nextId_;
    t->owner = &owner;
    t->track = std::move(track);
    t->startedAt = Time::time();
    t->duration = seconds;
    // Such a tween never enters the list, so setters chained on its id find nothing: a delay or
    // loop mode has no effect, and the value is set before the handle is returned. It also keeps
    // loopPoint from dividing by zero.
    if (seconds <= 0) {
        // Nothing to animate: the end value now, and the tween is over.
        try {
            if (t->track.begin)
                t->track.begin();
            t->track.apply(1.0f);
        } catch (const std::exception& e) {
            Log::error(std::string("A tween of '") + owner.path() + "' failed: " + e.what());
        }
        return t->id;
    }
    tweens_.push_back(std::move(t));
    return tweens_.back()->id;
}

TweenSystem::Running* TweenSystem::find(std::uint64_t id) {
    for (auto& t : tweens_)
        if (t->id == id && !t->ended)
            return t.get();
    return nullptr;
}

const TweenSystem::Running* TweenSystem::find(std::uint64_t id) const {
    for (const auto& t : tweens_)
        if (t->id == id && !t->ended)
            return t.get();
    return nullptr;
}

void TweenSystem::setEase(std::uint64_t id, Ease ease) {
    if (Running* t = find(id))
        t->ease = ease;
}

void TweenSystem::setLoop(std::uint64_t id, LoopMode mode, int cycles) {
    if (Running* t = find(id)) {
        t->loop = mode;
        t->cycles = cycles;
    }
}

void TweenSystem::setDelay(std::uint64_t id, float seconds) {
    // Ignored once the tween has begun, since its start has been taken by then; a negative delay
    // becomes 0.
    if (Running* t = find(id); t && !t->begun)
        t->delay = std::max(0.0f, seconds);
}

void TweenSystem::cancel(std::uint64_t id) {
    if (Running* t = find(id))
        t->ended = true;
}

void TweenSystem::cancelAll(const GameObject& owner) {
    for (auto& t : tweens_)
        if (t->owner.get() == &owner)
            t->ended = true;
}

bool TweenSystem::isRunning(std::uint64_t id) const {
    return find(id) != nullptr;
}

bool TweenSystem::isTweening(const GameObject& owner) const {
    return std::any_of(tweens_.begin(), tweens_.end(),
                       [&](const auto& t) { return !t->ended && t->owner.get() == &owner; });
}

std::size_t TweenSystem::runningCount() const {
    return std::size_t(
        std::count_if(tweens_.begin(), tweens_.end(), [](const auto& t) { return !t->ended; }));
}

void TweenSystem::step(Running& t, double now) {
    GameObject* owner = t.owner.get();
    // Checked before either callback runs, so nothing is applied for an owner that is gone.
    if (!owner || owner->isDestroyed()) {
        t.ended = true;
        return;
    }
    double elapsed = now - t.startedAt;
    if (!t.begun) {
        if (elapsed < double(t.delay) - dueEpsilon)
            return;
        t.begun = true;
        if (t.track.begin)
            t.track.begin();
    }
    // The delay is taken off first. Started at 2.0 with delay 0.5 and duration 2, a tween played
    // once stands at (1.0 - 0.5) / 2 = 0.25 at time 3.0.
    LoopPoint p = loopPoint(t.loop, t.cycles, elapsed - t.delay, t.duration);
    t.track.apply(evaluateEase(t.ease, p.t));
    // Ended only after applying, so the final value is set.
    if (p.done)
        t.ended = true;
}

void TweenSystem::advance(float, float) {
    const double now = Time::time();
    // Tweens started during this pass wait for the next frame.
    const std::size_t count = tweens_.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Refers to the separately allocated tween, so it stays valid if a callback starts another
        // one and the list grows.
        Running& t = *tweens_[i];
        if (t.ended)
            continue;
        try {
            step(t, now);
        } catch (const std::exception& e) {
            // A throwing callback ends its own tween alone; the rest of the pass goes on.
            t.ended = true;
            GameObject* owner = t.owner.get();
            Log::error(std::string("A tween of '") + (owner ? owner->path() : "?") +
                       "' failed and was stopped: " + e.what());
        }
    }
    std::erase_if(tweens_, [](const auto& t) { return t->ended; });
}

} // namespace engine
