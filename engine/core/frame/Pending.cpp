/*
 * Copies the scheduler's waiting operations and routines into plain records for the two free
 * functions at the end. Each of those passes an empty vector to a Scheduler member, which filters
 * out entries that are no longer live and sorts the rest.
 */
#include "engine/core/frame/Pending.hpp"

#include "engine/core/frame/EngineInternal.hpp"
#include "engine/core/object/Reflection.hpp"

#include <algorithm>

namespace engine {

void Scheduler::listInvokes(std::vector<PendingOperation>& out) const {
    std::vector<const Invoke*> live;
    for (const auto* list : {&dueNow_, &invokes_})
        for (const auto& inv : *list)
            if (!inv->cancelled && inv->op)
                live.push_back(inv.get());
    // The heap's order is not the run order: (due, sequence) is.
    std::sort(live.begin(), live.end(), [](const Invoke* a, const Invoke* b) {
        // Equal due times fall back to sequence: two operations due at 2.0 with sequences 7 and 3
        // list 3 first.
        return a->due() != b->due() ? a->due() < b->due() : a->sequence < b->sequence;
    });
    // The owner is looked up by handle, so an entry whose owner is gone is left out.
    for (const Invoke* inv : live)
        if (auto* owner = dynamic_cast<const Component*>(ObjectTable::find(inv->owner)))
            out.push_back({owner, inv->op->name, inv->due(), inv->rate, inv->repeating});
}

void Scheduler::listCoroutines(std::vector<PendingCoroutine>& out) const {
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        const SlotInfo& info = info_[i];
        if (!slots_[i].h || info.stopped || !info.owner)
            continue;
        const auto& p = slots_[i].h.promise();
        PendingCoroutine c{info.owner, info.id, p.waitKind(), 0};
        // Other kinds of wait keep the 0 set above.
        if (c.wait == WaitKind::Seconds || c.wait == WaitKind::SecondsRealtime)
            c.due = p.due();
        out.push_back(c);
    }
    // Slot order need not be start order, so ids decide.
    std::sort(out.begin(), out.end(),
              [](const PendingCoroutine& a, const PendingCoroutine& b) { return a.id < b.id; });
}

std::vector<PendingOperation> pendingOperations(Engine& engine) {
    std::vector<PendingOperation> out;
    EngineInternal::of(engine).scheduler.listInvokes(out);
    return out;
}

std::vector<PendingCoroutine> pendingCoroutines(Engine& engine) {
    std::vector<PendingCoroutine> out;
    EngineInternal::of(engine).scheduler.listCoroutines(out);
    return out;
}

} // namespace engine
