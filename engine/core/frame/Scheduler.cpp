// Named operations and coroutines. Routines are resumed in start order whichever wait
// they are on: each kind of wait has its own queue (a plain list for next-frame waits,
// heaps on due time for timed waits, a list for waits tested every frame), and a pass
// merges the entries whose wait is over by routine id.
#include "engine/core/frame/Scheduler.hpp"

#include "engine/core/base/Log.hpp"
#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/CallbackGuard.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Reflection.hpp"

#include <algorithm>

namespace engine {

namespace {
constexpr double dueEpsilon = 1e-6;
} // namespace

namespace {
struct LaterFirst {
    template <class P> bool operator()(const P& a, const P& b) const {
        double da = a->due(), db = b->due();
        return da != db ? da > db : a->sequence > b->sequence;
    }
};
struct TimedLater {
    template <class T> bool operator()(const T& a, const T& b) const {
        return a.due != b.due ? a.due > b.due : a.id > b.id;
    }
};

// A routine's exception is reported as the guard reports any callback's.
void reportRoutineError(Component& owner, std::exception_ptr error) {
    CallbackGuard::guardedUnmarked(owner, "a coroutine", [&] { std::rethrow_exception(error); });
}
} // namespace

Scheduler::~Scheduler() {
    for (auto& s : slots_)
        if (s.h)
            s.h.destroy();
}

// ---------------------------------------------------------------- named operations

void Scheduler::pushInvoke(std::unique_ptr<Invoke> inv) {
    invokes_.push_back(std::move(inv));
    std::push_heap(invokes_.begin(), invokes_.end(), LaterFirst{});
}

void Scheduler::scheduleInvoke(Behaviour& owner, const OperationInfo& op, double delay, double rate,
                               bool repeating, std::uint64_t sequence) {
    auto inv = std::make_unique<Invoke>();
    inv->owner = owner.handle();
    inv->op = &op;
    inv->start = time_.time;
    inv->first = std::max(0.0, delay);
    inv->rate = rate;
    inv->repeating = repeating;
    inv->sequence = sequence;
    inv->sinceFrame = time_.frameCount;
    pushInvoke(std::move(inv));
}

void Scheduler::cancelInvokes(const Behaviour& owner, std::string_view name) {
    auto matches = [&](const Invoke& inv) {
        return !inv.cancelled && inv.owner == owner.handle() &&
               (name.empty() || inv.op->name == name);
    };
    for (auto& inv : invokes_)
        if (matches(*inv)) {
            inv->cancelled = true;
            ++cancelledInHeap_;
        }
    for (auto& inv : dueNow_)
        if (matches(*inv))
            inv->cancelled = true;
    // Long-delayed cancelled entries would otherwise linger until their due time.
    if (cancelledInHeap_ > 64 && cancelledInHeap_ * 2 > invokes_.size()) {
        std::erase_if(invokes_, [](const auto& inv) { return inv->cancelled; });
        std::make_heap(invokes_.begin(), invokes_.end(), LaterFirst{});
        cancelledInHeap_ = 0;
    }
}

bool Scheduler::hasInvoke(const Behaviour& owner, std::string_view name) const {
    auto matches = [&](const auto& inv) {
        return !inv->cancelled && inv->owner == owner.handle() &&
               (name.empty() || inv->op->name == name);
    };
    return std::any_of(invokes_.begin(), invokes_.end(), matches) ||
           std::any_of(dueNow_.begin(), dueNow_.end(), matches);
}

void Scheduler::runDueInvokes() {
    const double now = time_.time;
    const std::uint64_t frame = time_.frameCount;
    if (invokes_.empty() || invokes_.front()->due() > now + dueEpsilon)
        return;
    // Only what was pending when the step began, and only what began before this frame.
    std::vector<std::unique_ptr<Invoke>> tooNew;
    while (!invokes_.empty() && invokes_.front()->due() <= now + dueEpsilon) {
        std::pop_heap(invokes_.begin(), invokes_.end(), LaterFirst{});
        auto inv = std::move(invokes_.back());
        invokes_.pop_back();
        if (inv->cancelled) {
            --cancelledInHeap_;
            continue;
        }
        if (inv->sinceFrame >= frame)
            tooNew.push_back(std::move(inv));
        else
            dueNow_.push_back(std::move(inv)); // popped in (due, sequence) order
    }
    for (auto& inv : tooNew)
        pushInvoke(std::move(inv));

    for (std::size_t i = 0; i < dueNow_.size(); ++i) {
        Invoke& inv = *dueNow_[i];
        if (inv.cancelled)
            continue;
        auto* owner = static_cast<Component*>(ObjectTable::find(inv.owner));
        if (!owner || owner->destroyed_ || owner->gameObject().isDestroyed()) {
            inv.cancelled = true;
            continue;
        }
        // A one-shot is spent before it runs; a repetition counts its call first, so
        // cancelInvoke() from inside the call ends it but keeps what the call schedules.
        if (inv.repeating)
            ++inv.calls;
        else
            inv.cancelled = true;
        const OperationInfo* op = inv.op;
        CallbackGuard::guarded(*owner, ("invoke '" + op->name + "'").c_str(),
                               [&] { op->call(*owner, Value{}); });
    }
    for (auto& inv : dueNow_)
        if (!inv->cancelled)
            pushInvoke(std::move(inv));
    dueNow_.clear();
}

// ---------------------------------------------------------------- coroutines

std::uint32_t Scheduler::newSlot() {
    if (!freeSlots_.empty()) {
        std::uint32_t i = freeSlots_.back();
        freeSlots_.pop_back();
        return i;
    }
    slots_.emplace_back();
    info_.emplace_back();
    return std::uint32_t(slots_.size() - 1);
}

void Scheduler::freeSlot(std::uint32_t index) {
    slots_[index] = Slot{};
    info_[index] = SlotInfo{};
    freeSlots_.push_back(index);
}

CoroutineId Scheduler::addCoroutine(Behaviour& owner, Coroutine routine) {
    if (!routine.valid())
        return 0;
    auto& promise = routine.promise();
    if (promise.failed()) {
        reportRoutineError(owner, promise.takeError());
        return 0;
    }
    if (routine.done())
        return 0;
    if (!owner.gameObject().activeInHierarchy() || owner.destroyed_) {
        Log::warning("Coroutine couldn't be started because '" + owner.gameObject().path() +
                         "' is inactive.",
                     &owner);
        return 0;
    }
    std::uint32_t index = newSlot();
    Slot& s = slots_[index];
    SlotInfo& info = info_[index];
    s.h = routine.release();
    info.owner = &owner;
    info.id = ++nextId_;
    info.sinceFrame = time_.frameCount;
    lastStartFrame_ = time_.frameCount;
    owner.routineStarted();
    enqueue(index);
    return info.id;
}

void Scheduler::enqueue(std::uint32_t index) {
    const Slot& s = slots_[index];
    const CoroutineId id = info_[index].id;
    const auto& p = s.h.promise();
    switch (p.waitKind()) {
    case WaitKind::None:
    case WaitKind::NextFrame:
        queueNextFrame(index, id);
        break;
    case WaitKind::Seconds:
        seconds_.push_back({p.due(), id, index});
        std::push_heap(seconds_.begin(), seconds_.end(), TimedLater{});
        break;
    case WaitKind::SecondsRealtime:
        realtime_.push_back({p.due(), id, index});
        std::push_heap(realtime_.begin(), realtime_.end(), TimedLater{});
        break;
    case WaitKind::Failed: // ended: never queued
        break;
    case WaitKind::Until:
    case WaitKind::Operation:
    case WaitKind::Routine:
        // A routine started during a pass is queued before older ones that resume later.
        if (id < lastPolledId_)
            polledSorted_ = false;
        lastPolledId_ = id;
        polled_.push_back(index);
        break;
    }
}

void Scheduler::endRoutine(std::uint32_t index) {
    Slot& s = slots_[index];
    SlotInfo& info = info_[index];
    if (info.stopped)
        return;
    info.stopped = true;
    info.owner->routineEnded();
    if (index == running_)
        runningStopped_ = true;
    // Frees the frame now, while its owner still exists; a running routine's goes when
    // it suspends. The slot is reclaimed when its queue entry comes up.
    if (index != running_ && s.h) {
        WaitKind kind = s.h.promise().waitKind();
        if (kind == WaitKind::Seconds || kind == WaitKind::SecondsRealtime)
            ++deadTimed_;
        s.h.destroy();
        s.h = {};
    }
}

void Scheduler::stopCoroutine(const Component& owner, CoroutineId id) {
    for (std::uint32_t i = 0; i < info_.size(); ++i)
        if (info_[i].id == id && info_[i].owner == &owner)
            endRoutine(i);
}

void Scheduler::stopCoroutines(const Component& owner) {
    if (owner.routineCount_ == 0)
        return;
    for (std::uint32_t i = 0; i < info_.size(); ++i)
        if (info_[i].owner == &owner && !info_[i].stopped)
            endRoutine(i);
}

void Scheduler::stopCoroutinesOfDestroyed() {
    for (std::uint32_t i = 0; i < info_.size(); ++i)
        if (info_[i].owner && !info_[i].stopped && info_[i].owner->destroyed_)
            endRoutine(i);
}

bool Scheduler::coroutineRunning(CoroutineId id) const {
    if (id == 0)
        return false;
    for (std::size_t i = 0; i < info_.size(); ++i)
        if (info_[i].id == id)
            return !info_[i].stopped && slots_[i].h && !slots_[i].h.done();
    return false;
}

bool Scheduler::polledOver(std::uint32_t index, const Coroutine::promise_type& p) {
    const PolledWait* w = p.polled();
    if (!w)
        return true;
    switch (w->kind) {
    case WaitKind::Until: {
        bool over = false;
        CallbackGuard::guarded(*info_[index].owner, "a coroutine wait",
                               [&] { over = w->predicate && w->predicate(); });
        return over;
    }
    case WaitKind::Operation:
        return !w->operation || w->operation->isDone();
    case WaitKind::Routine:
        return !coroutineRunning(w->routine);
    default:
        return true;
    }
}

void Scheduler::visit(std::uint32_t index, Queue from) {
    const std::uint64_t frame = time_.frameCount;
    Slot* s = &slots_[index];
    if (!s->h) {
        freeSlot(index); // stopped while it waited
        return;
    }
    if (info_[index].sinceFrame >= frame) {
        enqueue(index); // nothing waits less than one frame
        return;
    }
    Coroutine::Handle h = s->h;
    running_ = index;
    runningStopped_ = false;
    if (from == Queue::Polled) {
        bool over = polledOver(index, h.promise());
        if (!over || runningStopped_) {
            running_ = noSlot;
            if (runningStopped_) {
                h.destroy();
                freeSlot(index);
            } else {
                enqueue(index);
            }
            return;
        }
    }
    // What a timed or polled wait points at goes with the awaiter: a routine that next
    // suspends on an awaiter of its own must not find it.
    if (from != Queue::Frame)
        h.promise().setWait(WaitKind::None, nullptr);
    h.resume(); // may start routines: slots_ may move
    running_ = noSlot;
    if (runningStopped_ || h.done()) {
        finishResumed(index, h);
        return;
    }
    // Its new wait began in this pass: the queue it joins is not visited again this frame.
    enqueue(index);
}

void Scheduler::finishResumed(std::uint32_t index, Coroutine::Handle h) {
    SlotInfo& info = info_[index];
    if (info.stopped) { // stopped from inside: its frame could not go while it ran
        h.destroy();
        freeSlot(index);
        return;
    }
    std::exception_ptr error = h.promise().takeError();
    Component& owner = *info.owner;
    endRoutine(index);
    freeSlot(index);
    if (error)
        reportRoutineError(owner, error);
}

void Scheduler::resumeCoroutines() {
    const auto byId = [this](std::uint32_t a, std::uint32_t b) {
        return info_[a].id < info_[b].id;
    };
    // Only what was pending when the step began: the queues start over for what the pass
    // itself queues.
    frameNow_.clear();
    std::swap(frameNow_, frameQueue_);
    if (!frameQueueSorted_)
        std::sort(frameNow_.begin(), frameNow_.end(), byId);
    frameQueueSorted_ = true;
    lastFrameId_ = 0;
    polledNow_.clear();
    std::swap(polledNow_, polled_);
    if (!polledSorted_)
        std::sort(polledNow_.begin(), polledNow_.end(), byId);
    polledSorted_ = true;
    lastPolledId_ = 0;
    timedNow_.clear();
    // Stopped routines with long waits would otherwise hold their slots until due.
    if (deadTimed_ > 64 && deadTimed_ * 2 > seconds_.size() + realtime_.size()) {
        for (auto* heap : {&seconds_, &realtime_}) {
            std::erase_if(*heap, [this](const Timed& t) {
                if (slots_[t.slot].h)
                    return false;
                freeSlot(t.slot);
                return true;
            });
            std::make_heap(heap->begin(), heap->end(), TimedLater{});
        }
        deadTimed_ = 0;
    }
    auto takeDue = [this](std::vector<Timed>& heap, double now) {
        while (!heap.empty() && heap.front().due <= now + dueEpsilon) {
            std::pop_heap(heap.begin(), heap.end(), TimedLater{});
            timedNow_.push_back(heap.back());
            heap.pop_back();
        }
    };
    takeDue(seconds_, time_.time);
    takeDue(realtime_, time_.realtime);
    if (!timedNow_.empty())
        std::sort(timedNow_.begin(), timedNow_.end(),
                  [](const Timed& a, const Timed& b) { return a.id < b.id; });

    if (polledNow_.empty() && timedNow_.empty()) {
        // Only next-frame waits: the common case, with the resume path inline. Routines that
        // wait for the next frame again are kept in place in the snapshot, which the
        // routines cannot reach, so its ends stay in registers across the resumes.
        const std::uint64_t frame = time_.frameCount;
        const bool anyTooNew = lastStartFrame_ >= frame;
        std::uint32_t* const items = frameNow_.data();
        const std::size_t n = frameNow_.size();
        std::size_t kept = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t index = items[i];
            const Coroutine::Handle h = slots_[index].h;
            if (!h || (anyTooNew && info_[index].sinceFrame >= frame)) {
                visit(index, Queue::Frame);
                continue;
            }
            running_ = index;
            runningStopped_ = false;
            h.resume(); // may start routines: slots_ may move
            running_ = noSlot;
            // One read of the wait tells a routine that goes on waiting a frame.
            if (h.promise().waitKind() == WaitKind::NextFrame && !runningStopped_) [[likely]] {
                items[kept++] = index;
                continue;
            }
            if (runningStopped_ || h.done())
                finishResumed(index, h);
            else
                enqueue(index);
        }
        frameNow_.resize(kept);
        // What was queued meanwhile (routines started in the pass, waits that began this
        // frame) comes after: newer, unless a wait that began this frame is older.
        if (!frameQueue_.empty()) {
            bool inOrder = frameQueueSorted_ && (kept == 0 || info_[frameNow_.back()].id <
                                                                  info_[frameQueue_.front()].id);
            frameNow_.insert(frameNow_.end(), frameQueue_.begin(), frameQueue_.end());
            frameQueueSorted_ = inOrder;
        }
        frameQueue_.swap(frameNow_);
        lastFrameId_ = frameQueue_.empty() ? 0 : info_[frameQueue_.back()].id;
        return;
    }
    // Merge the three lists by routine id. Ids of the snapshot do not change during the
    // pass: a slot is reclaimed only when its own entry is visited.
    std::size_t a = 0, b = 0, c = 0;
    constexpr CoroutineId none = ~CoroutineId(0);
    auto idOf = [this](std::uint32_t i) { return info_[i].id; };
    for (;;) {
        CoroutineId ia = a < frameNow_.size() ? idOf(frameNow_[a]) : none;
        CoroutineId ib = b < polledNow_.size() ? idOf(polledNow_[b]) : none;
        CoroutineId ic = c < timedNow_.size() ? timedNow_[c].id : none;
        if (ia == none && ib == none && ic == none)
            break;
        if (ia <= ib && ia <= ic)
            visit(frameNow_[a++], Queue::Frame);
        else if (ib <= ic)
            visit(polledNow_[b++], Queue::Polled);
        else
            visit(timedNow_[c++].slot, Queue::Seconds);
    }
}

} // namespace engine
