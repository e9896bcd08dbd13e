// Scheduler: named operations (invoke, invokeRepeating) and coroutines of one engine, run
// in step 6 of the frame: due operations first, then routines whose wait is over.
// Core-internal: components reach it through Behaviour.
#pragma once

#include "engine/core/base/Object.hpp"
#include "engine/core/object/Coroutine.hpp"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace engine {

class Behaviour;
class Component;
struct OperationInfo;
struct PendingCoroutine;
struct PendingOperation;
struct TimeState;

class Scheduler {
public:
    explicit Scheduler(const TimeState& time) : time_(time) {}
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // --- named operations ---
    // `sequence` orders operations due at the same time (scheduling order).
    void scheduleInvoke(Behaviour& owner, const OperationInfo& op, double delay, double rate,
                        bool repeating, std::uint64_t sequence);
    void cancelInvokes(const Behaviour& owner, std::string_view name = {});
    [[nodiscard]] bool hasInvoke(const Behaviour& owner, std::string_view name = {}) const;
    // Runs what is due, in (due, sequence) order; only what was pending as the step began.
    void runDueInvokes();

    // --- coroutines ---
    // Takes a routine that has run to its first wait; 0 when it ended or cannot start.
    CoroutineId addCoroutine(Behaviour& owner, Coroutine routine);
    void stopCoroutine(const Component& owner, CoroutineId id);
    void stopCoroutines(const Component& owner);
    // Ends every routine whose owner is marked destroyed (a whole scene goes).
    void stopCoroutinesOfDestroyed();
    [[nodiscard]] bool coroutineRunning(CoroutineId id) const;
    // Resumes, in start order, every routine whose wait is over.
    void resumeCoroutines();
    // The owner of the routine being resumed now, or nullptr.
    [[nodiscard]] Component* resumedOwner() const {
        return running_ == noSlot ? nullptr : info_[running_].owner;
    }

    // --- read-only views (Pending.cpp) ---
    // Appends the pending named operations, in due order.
    void listInvokes(std::vector<PendingOperation>& out) const;
    // Appends the waiting routines, in start order.
    void listCoroutines(std::vector<PendingCoroutine>& out) const;

private:
    struct Invoke {
        Handle owner;
        const OperationInfo* op = nullptr;
        double start = 0; // game time when scheduled
        double first = 0;
        double rate = 0;
        std::uint64_t calls = 0; // repetitions already run
        bool repeating = false;
        std::uint64_t sequence = 0;
        std::uint64_t sinceFrame = 0;
        bool cancelled = false;
        [[nodiscard]] double due() const { return start + first + double(calls) * rate; }
    };

    // What a pass reads for every routine, kept to one word; the rest is in SlotInfo.
    struct Slot {
        Coroutine::Handle h; // null once the routine has ended
    };
    // The owner is a plain pointer: a routine is stopped, and its frame freed, before its
    // owner goes (deactivation, destruction).
    struct SlotInfo {
        Component* owner = nullptr;
        CoroutineId id = 0;
        std::uint64_t sinceFrame = 0; // frame it was taken on (its first wait began)
        bool stopped = false;
    };

    struct Timed {
        double due;
        CoroutineId id;
        std::uint32_t slot;
    };
    enum class Queue : std::uint8_t { Frame, Seconds, Realtime, Polled };

    void pushInvoke(std::unique_ptr<Invoke> inv);
    std::uint32_t newSlot();
    void freeSlot(std::uint32_t index);
    void endRoutine(std::uint32_t index);
    void enqueue(std::uint32_t index);
    void queueNextFrame(std::uint32_t index, CoroutineId id) {
        // A routine started during a pass is queued before older ones that resume later.
        if (id < lastFrameId_)
            frameQueueSorted_ = false;
        lastFrameId_ = id;
        frameQueue_.push_back(index);
    }
    // After a resume: the routine ended, or was stopped while it ran.
    void finishResumed(std::uint32_t index, Coroutine::Handle h);
    // One candidate of the pass: resumed if its wait is over, else queued again.
    void visit(std::uint32_t index, Queue from);
    bool polledOver(std::uint32_t index, const Coroutine::promise_type& p);

    const TimeState& time_;

    // Pending named operations as a min-heap on (due, sequence): a frame with nothing due
    // costs one comparison. Cancelled entries leave lazily.
    std::vector<std::unique_ptr<Invoke>> invokes_;
    std::vector<std::unique_ptr<Invoke>> dueNow_; // taken out of the heap, running this step
    std::size_t cancelledInHeap_ = 0;

    // Routines live in slots; queues name slots. A routine is in exactly one queue while
    // it waits, or in none while it runs. A stopped routine's frame is freed at once; its
    // slot is reclaimed when its queue entry comes up.
    std::vector<Slot> slots_;
    std::vector<SlotInfo> info_;
    std::vector<std::uint32_t> freeSlots_;
    // Next-frame waits, in start order unless a routine started during a pass.
    std::vector<std::uint32_t> frameQueue_, frameNow_;
    bool frameQueueSorted_ = true;
    CoroutineId lastFrameId_ = 0;
    // Timed waits as min-heaps on due time.
    std::vector<Timed> seconds_, realtime_;
    std::vector<Timed> timedNow_;
    std::size_t deadTimed_ = 0; // stopped routines still in a heap
    // Waits tested every frame (predicate, operation, routine), in start order.
    std::vector<std::uint32_t> polled_, polledNow_;
    bool polledSorted_ = true;
    CoroutineId lastPolledId_ = 0;
    CoroutineId nextId_ = 0;
    // Frame the newest routine was taken on: a pass on a later frame has none too new.
    std::uint64_t lastStartFrame_ = 0;
    static constexpr std::uint32_t noSlot = ~0u;
    std::uint32_t running_ = noSlot;
    bool runningStopped_ = false; // the running routine was stopped from inside
};

} // namespace engine
