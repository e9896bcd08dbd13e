/*
 * Plays the states of an animation description on a tree of transforms. bind() resolves target
 * paths to transforms and records their rest poses; advance() then moves the clocks and hands
 * finished states over to their next one, and pose() writes the poses that changed. play() only
 * switches the state and its clocks, so its effect shows at the next advance(). States are tracked
 * by name and by index, because indices hold for the bound description alone while names survive a
 * rebind.
 */
#include "engine/anim/Animator.hpp"

#include "engine/anim/AnimationSystem.hpp"
#include "engine/core/base/Log.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Transform.hpp"

#include <algorithm>

namespace engine {

bool Animator::hasState(std::string_view s) const {
    const AnimationDescription* d = controller.description();
    return d && d->find(s);
}

void Animator::play(std::string_view s) {
    const AnimationDescription* d = controller.description();
    if (!d) {
        if (!warnedNoDescription_) {
            warnedNoDescription_ = true;
            Log::warning(describe() + ": cannot play \"" + std::string(s) +
                             "\": no animation description" +
                             (controller.name().empty() ? "" : " (anim:" + controller.name() + ")"),
                         this);
        }
        return;
    }
    if (s == state_)
        return; // goes on
    if (!d->find(s)) {
        if (warned_.insert(std::string(s)).second)
            Log::warning(describe() + ": anim:" + controller.name() + " has no state \"" +
                             std::string(s) + "\"",
                         this);
        return;
    }
    // The outgoing state keeps its own clock, so it goes on moving while it fades. It must be
    // saved before enter() overwrites state_ and current_.
    previous_ = state_;
    fading_ = current_;
    previousTime_ = stateTime_;
    blendTime_ = 0;
    enter(std::string(s));
    stateTime_ = 0;
}

void Animator::enter(const std::string& name) {
    state_ = name;
    // Indices are into the bound description; bind() finds them again for another.
    current_ = bound_ ? bound_->indexOf(state_) : -1;
}

void Animator::bind() {
    const AnimationDescription* d = controller.description();
    bound_ = d;
    targets_.clear();
    poseTargets_.clear();
    current_ = fading_ = stillPosed_ = -1;
    if (!d) {
        posed_.clear();
        faded_.clear();
        return;
    }
    current_ = d->indexOf(state_);
    fading_ = previous_.empty() ? -1 : d->indexOf(previous_);
    const std::vector<std::string>& paths = d->targets();
    std::vector<Target*> found(paths.size(), nullptr);
    // found points into targets_, which must not reallocate while it is filled.
    targets_.reserve(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        Transform* tr = paths[i].empty() ? &transform() : transform().find(paths[i]);
        if (!tr)
            continue;
        found[i] = &targets_.emplace_back();
        found[i]->transform = tr;
        poseTargets_.push_back(
            {std::uint32_t(i), {tr->localPosition(), tr->localRotation(), tr->localScale()}});
    }
    // The flags gather what the states move between them, not just the current one: a target that
    // idle bobs and run leaves alone is still written in run, which takes it back to rest.
    for (const AnimationState& s : d->states()) {
        for (const Motion& m : s.motions) {
            Target* t =
                found[std::size_t(std::find(paths.begin(), paths.end(), m.target) - paths.begin())];
            if (t) {
                t->position = t->position || m.movesPosition();
                t->rotation = t->rotation || m.turns();
                t->scale = t->scale || m.scales();
            } else if (!m.optional && warned_.insert("#" + m.target).second) {
                // The "#" keeps target paths apart from the state names that play() puts in the
                // same set.
                Log::warning(describe() + ": anim:" + controller.name() + " moves \"" + m.target +
                                 "\", which is not below this object",
                             this);
            }
        }
    }
    posed_.resize(targets_.size());
    faded_.resize(targets_.size());
}

void Animator::onEnable() {
    // The clock starts now; the rest pose is the one the targets have when first enabled.
    if (bound_ != controller.description())
        bind();
    clock_ = 0;
    stateTime_ = 0;
    previous_.clear();
    fading_ = -1;
    // current_ is below 0 on a first enable without an earlier play(), or when the description has
    // no state called state_. Otherwise the state is kept and starts again from 0.
    if (const AnimationDescription* d = controller.description(); d && current_ < 0)
        enter(d->defaultState());
    join();
}

void Animator::advance(float dt) {
    const AnimationDescription* d = controller.description();
    if (!d)
        return;
    if (bound_ != d)
        bind();
    float step = dt * speed;
    clock_ += step;
    stateTime_ += step;
    previousTime_ += step;
    blendTime_ += step;
    // A state that does not loop hands over to its next one, the time left over with it.
    for (int guard = 0; guard < 8 && current_ >= 0; ++guard) {
        // A jump of 0.6 seconds with stateTime_ at 0.65 leaves 0.05: the next state starts there,
        // and with a blend of 0.2 its weight is already 0.25. The guard stops after 8 handovers,
        // so a ring of very short states cannot hold up the frame.
        const AnimationState& s = d->states()[std::size_t(current_)];
        if (s.loop || stateTime_ < s.duration)
            break;
        float over = stateTime_ - s.duration;
        previous_ = state_;
        fading_ = current_;
        previousTime_ = s.duration;
        blendTime_ = over;
        state_ = s.next;
        current_ = d->prepared(std::size_t(current_)).next;
        stateTime_ = over;
    }
    pose();
}

namespace {

// Asks for `object`'s memory ahead of its use.
template <class T> void fetchSoon(const T& object) {
    const char* at = reinterpret_cast<const char*>(&object);
    for (std::size_t offset = 0; offset < sizeof(T); offset += 64)
        __builtin_prefetch(at + offset);
    // The object may start partway into a cache line: 100 bytes from offset 40 end in the third
    // 64-byte line, which the loop's steps, at 40 and 104, do not touch.
    __builtin_prefetch(at + sizeof(T) - 1);
}

} // namespace

void Animator::pose() {
    if (current_ < 0)
        return;
    const AnimationDescription& d = *bound_;
    const AnimationState& cur = d.states()[std::size_t(current_)];
    const AnimationState* prev = fading_ < 0 ? nullptr : &d.states()[std::size_t(fading_)];
    // The current state's share. It stays 1 with no fade or a blend of 0, and then the old state
    // is not posed at all.
    float w = 1;
    if (prev && cur.blend > 0)
        w = std::clamp(blendTime_ / cur.blend, 0.0f, 1.0f);
    if (w >= 1)
        prev = nullptr;
    // The targets are looked up first and their memory fetched while the poses are worked
    // out: in a crowd the transforms lie far apart, and waiting for them cost the most.
    for (Target& t : targets_) {
        t.live = t.transform.get();
        if (t.live)
            fetchSoon(*t.live);
    }
    // A still state's poses stay in posed_ from one frame to the next.
    if (prev || stillPosed_ != current_)
        d.pose(std::size_t(current_), stateTime_, poseTargets_, posed_);
    // A fade mixes into posed_ in place, so what it leaves there is not the still pose and has to
    // be worked out again on the next frame.
    stillPosed_ = !prev && d.prepared(std::size_t(current_)).still ? current_ : -1;
    if (prev)
        d.pose(std::size_t(fading_), previousTime_, poseTargets_, faded_);
    // Writing the transforms could alias the vectors' insides, so they are read once.
    Target* targets = targets_.data();
    LocalPose* posed = posed_.data();
    const LocalPose* faded = faded_.data();
    for (std::size_t k = 0, n = targets_.size(); k < n; ++k) {
        Target& t = targets[k];
        Transform* tr = t.live;
        if (!tr)
            continue;
        LocalPose& p = posed[k];
        if (prev) {
            const LocalPose& q = faded[k];
            p.position = glm::mix(q.position, p.position, w);
            p.rotation = glm::slerp(q.rotation, p.rotation, w);
            p.scale = glm::mix(q.scale, p.scale, w);
        }
        if (t.position && tr->localPosition() != p.position)
            tr->setLocalPosition(p.position);
        // If a transform reads back slightly differently from what was set, comparing the two
        // alone would rewrite it every frame. So the value written and the value read back are
        // both kept, and the write is skipped while neither has changed.
        if (t.rotation && tr->localRotation() != p.rotation &&
            !(t.wroteRotation && p.rotation == t.written && tr->localRotation() == t.kept)) {
            tr->setLocalRotation(p.rotation);
            t.wroteRotation = true;
            t.written = p.rotation;
            t.kept = tr->localRotation();
        }
        if (t.scale && tr->localScale() != p.scale)
            tr->setLocalScale(p.scale);
    }
}

// Generates this template's code here, where both classes are complete.
template class Listed<Animator, AnimationSystem>;

} // namespace engine
