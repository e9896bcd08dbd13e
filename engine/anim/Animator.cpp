#include "engine/anim/Animator.hpp"

#include "engine/anim/AnimationSystem.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Transform.hpp"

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
    previous_ = state_;
    previousTime_ = stateTime_;
    blendTime_ = 0;
    state_ = std::string(s);
    stateTime_ = 0;
}

void Animator::bind() {
    const AnimationDescription* d = controller.description();
    bound_ = d;
    targets_.clear();
    motionsByTarget_.clear();
    if (!d)
        return;
    for (const std::string& path : d->targets()) {
        Target t;
        t.path = path;
        Transform* tr = path.empty() ? &transform() : transform().find(path);
        t.transform = tr;
        if (tr)
            t.rest = {tr->localPosition(), tr->localRotation(), tr->localScale()};
        targets_.push_back(std::move(t));
    }
    for (const AnimationState& s : d->states()) {
        std::vector<std::vector<const Motion*>> perTarget(targets_.size());
        for (const Motion& m : s.motions) {
            std::size_t i =
                std::size_t(std::find(d->targets().begin(), d->targets().end(), m.target) -
                            d->targets().begin());
            perTarget[i].push_back(&m);
            Target& t = targets_[i];
            t.position = t.position || m.movesPosition();
            t.rotation = t.rotation || m.turns();
            t.scale = t.scale || m.scales();
            if (!t.transform && !m.optional && warned_.insert("#" + m.target).second)
                Log::warning(describe() + ": anim:" + controller.name() + " moves \"" + m.target +
                                 "\", which is not below this object",
                             this);
        }
        motionsByTarget_.push_back(std::move(perTarget));
    }
}

void Animator::onEnable() {
    // The clock starts now; the rest pose is the one the targets have when first enabled.
    if (bound_ != controller.description())
        bind();
    clock_ = 0;
    stateTime_ = 0;
    previous_.clear();
    if (const AnimationDescription* d = controller.description(); d && !d->find(state_))
        state_ = d->defaultState();
    if (AnimationSystem* s = AnimationSystem::current())
        s->add(*this);
}

void Animator::onDisable() {
    if (AnimationSystem* s = AnimationSystem::current())
        s->remove(*this);
}

LocalPose Animator::evaluate(const AnimationState& s, float t, const Target& target,
                             std::size_t index) const {
    LocalPose pose = target.rest;
    const AnimationDescription* d = controller.description();
    std::size_t stateIndex = std::size_t(&s - d->states().data());
    if (!s.loop)
        t = std::min(t, s.duration);
    for (const Motion* m : motionsByTarget_[stateIndex][index])
        AnimationDescription::apply(*m, t, target.rest, pose);
    return pose;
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
    for (int guard = 0; guard < 8; ++guard) {
        const AnimationState* s = d->find(state_);
        if (!s || s->loop || stateTime_ < s->duration)
            break;
        float over = stateTime_ - s->duration;
        previous_ = state_;
        previousTime_ = s->duration;
        blendTime_ = over;
        state_ = s->next;
        stateTime_ = over;
    }
    pose();
}

void Animator::pose() {
    const AnimationDescription* d = controller.description();
    const AnimationState* cur = d->find(state_);
    if (!cur)
        return;
    const AnimationState* prev = previous_.empty() ? nullptr : d->find(previous_);
    float w = 1;
    if (prev && cur->blend > 0)
        w = std::clamp(blendTime_ / cur->blend, 0.0f, 1.0f);
    if (w >= 1)
        prev = nullptr;
    for (std::size_t i = 0; i < targets_.size(); ++i) {
        Target& t = targets_[i];
        Transform* tr = t.transform.get();
        if (!tr)
            continue;
        LocalPose p = evaluate(*cur, stateTime_, t, i);
        if (prev) {
            LocalPose q = evaluate(*prev, previousTime_, t, i);
            p.position = glm::mix(q.position, p.position, w);
            p.rotation = glm::slerp(q.rotation, p.rotation, w);
            p.scale = glm::mix(q.scale, p.scale, w);
        }
        if (t.position && tr->localPosition() != p.position)
            tr->setLocalPosition(p.position);
        if (t.rotation && tr->localRotation() != p.rotation)
            tr->setLocalRotation(p.rotation);
        if (t.scale && tr->localScale() != p.scale)
            tr->setLocalScale(p.scale);
    }
}

} // namespace engine
