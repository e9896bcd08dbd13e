/*
 * Tracks touching collider pairs across steps and derives reports from the changes. A step runs
 * beginStep(), then touch() for each pair found, then endStep(). Each touch stamps its pair with
 * the step's number, so a pair left with an older stamp has parted. Pairs are keyed by their
 * colliders' creation orders, smaller first, and an exit is reported only if markDelivered()
 * confirmed the enter before it. The slots, the hash table and the per-collider lists describe the
 * same pairs and must change together, which insert() and erase() see to.
 */
#include "engine/physics/ContactTracker.hpp"

#include "engine/physics/Collider.hpp"

#include <algorithm>
#include <utility>

namespace engine {

namespace {
// Sort rank of the phases of one pair within a step: the old kind ends before a new begins.
int phaseRank(ReportPhase p) {
    return p == ReportPhase::Exit ? 0 : 1;
}

bool before(const PairReport& x, const PairReport& y) {
    if (x.orderA != y.orderA)
        return x.orderA < y.orderA;
    if (x.orderB != y.orderB)
        return x.orderB < y.orderB;
    return phaseRank(x.phase) < phaseRank(y.phase);
}

// A pair reports at most one exit and one enter, or one stay, in a step: the keys are
// unique, so an unstable sort gives the one order. Reports often come in order already.
void sortReports(std::vector<PairReport>& reports) {
    if (!std::is_sorted(reports.begin(), reports.end(), before))
        std::sort(reports.begin(), reports.end(), before);
}

} // namespace

// ---------------------------------------------------------------- the table

std::uint32_t ContactTracker::find(const Key& key) const {
    if (table_.empty())
        return none;
    const std::size_t mask = table_.size() - 1;
    // Linear probing: an empty cell ends the run, so the key is absent. insert() keeps the table
    // at most half full, so there is an empty cell to stop at.
    for (std::size_t i = hash(key) & mask;; i = (i + 1) & mask) {
        const std::uint32_t e = table_[i];
        if (e == 0)
            return none;
        if (pairs_[e - 1].key == key)
            return e - 1;
    }
}

void ContactTracker::growTable() {
    std::vector<std::uint32_t> old = std::move(table_);
    // Doubling from 64 keeps the size a power of two, which the `& mask` wrap relies on. The mask
    // changes with the size, so entries are placed anew; slot numbers stay as they are.
    table_.assign(std::max<std::size_t>(64, old.size() * 2), 0);
    const std::size_t mask = table_.size() - 1;
    for (std::uint32_t e : old)
        if (e != 0) {
            std::size_t i = hash(pairs_[e - 1].key) & mask;
            while (table_[i] != 0)
                i = (i + 1) & mask;
            table_[i] = e;
        }
}

std::uint32_t ContactTracker::insert(const Key& key) {
    // Grows before the table would pass half full: with 64 cells the 33rd pair gives 66 > 64 and
    // doubles it. An empty table grows here on the first insert.
    if ((live_ + 1) * 2 > table_.size())
        growTable();
    std::uint32_t slot;
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        slot = std::uint32_t(pairs_.size());
        // This may reallocate pairs_, so a reference to a Pair must not be held across insert().
        pairs_.emplace_back();
    }
    Pair& p = pairs_[slot];
    p = Pair{};
    p.key = key;
    p.live = true;
    const std::size_t mask = table_.size() - 1;
    std::size_t i = hash(key) & mask;
    while (table_[i] != 0)
        i = (i + 1) & mask;
    table_[i] = slot + 1;
    ++live_;
    byCollider_[key.a].push_back(slot);
    byCollider_[key.b].push_back(slot);
    return slot;
}

void ContactTracker::unlist(std::vector<std::uint32_t>& list, std::uint32_t slot) {
    auto it = std::find(list.begin(), list.end(), slot);
    if (it != list.end()) {
        *it = list.back();
        list.pop_back();
    }
}

void ContactTracker::erase(std::uint32_t slot) {
    Pair& p = pairs_[slot];
    for (std::uint64_t order : {p.key.a, p.key.b})
        if (auto it = byCollider_.find(order); it != byCollider_.end()) {
            unlist(it->second, slot);
            if (it->second.empty())
                byCollider_.erase(it);
        }
    // Linear probing without tombstones: later entries of the run move back into the gap.
    const std::size_t mask = table_.size() - 1;
    std::size_t i = hash(p.key) & mask;
    while (table_[i] != slot + 1)
        i = (i + 1) & mask;
    // Example: with the gap at i = 5 and an entry at j = 6, home 5 gives 1 >= 1 and the entry
    // moves back; home 6 gives 0 >= 1 and it stays, because a probe from 6 would never look at 5.
    for (std::size_t j = (i + 1) & mask; table_[j] != 0; j = (j + 1) & mask) {
        const std::size_t home = hash(pairs_[table_[j] - 1].key) & mask;
        // The entry at j may fill the gap at i unless its home lies cyclically in (i, j].
        if (((j - home) & mask) >= ((j - i) & mask)) {
            table_[i] = table_[j];
            i = j;
        }
    }
    table_[i] = 0;
    // The reset drops the pair's references and its live flag; the slot stays in pairs_ for reuse,
    // so other slot numbers remain valid.
    p = Pair{};
    freeSlots_.push_back(slot);
    --live_;
}

// ---------------------------------------------------------------- steps

void ContactTracker::beginStep() {
    // A new stamp makes all tracked pairs count as untouched without visiting them.
    ++stamp_;
    reports_.clear();
}

void ContactTracker::touch(Collider& a, Collider& b, bool trigger,
                           std::vector<ContactPoint> contacts, glm::vec3 relativeVelocity) {
    // Equal distances of 0 pass the enter test, so the pair begins at once, and stays are always
    // wanted.
    touch(
        a, b, trigger, 0.0f, 0.0f, relativeVelocity, [&] { return std::move(contacts); },
        [] { return true; });
}

// Reports an enter for a new pair, and an exit plus an enter when the kind changed; otherwise it
// only refreshes the stamp. The caller has already put the colliders in key order and turned
// normals and velocity to match.
void ContactTracker::record(Pair& p, bool fresh, Collider& first, Collider& second, bool trigger,
                            std::vector<ContactPoint>* contacts, glm::vec3 relativeVelocity) {
    auto report = [&](ReportPhase phase, bool asTrigger, bool withContacts) {
        PairReport r;
        r.phase = phase;
        r.trigger = asTrigger;
        r.a = &first;
        r.b = &second;
        r.orderA = p.key.a;
        r.orderB = p.key.b;
        if (withContacts && contacts) {
            r.contacts = *contacts;
            r.relativeVelocity = relativeVelocity;
        }
        reports_.push_back(std::move(r));
    };
    if (fresh) {
        p.a = &first;
        p.b = &second;
        p.trigger = trigger;
        report(ReportPhase::Enter, trigger, true);
    } else if (p.trigger != trigger) {
        // A collider changed kind while touching: the old report ends, the new begins.
        if (p.delivered)
            report(ReportPhase::Exit, p.trigger, false);
        p.trigger = trigger;
        // The enter of the new kind has yet to reach anyone; until it is marked delivered, this
        // pair reports no stay and no exit.
        p.delivered = false;
        report(ReportPhase::Enter, trigger, true);
    }
    p.stamp = stamp_;
}

// A stay carries the same fields as an exit, without contacts or velocity, so only the phase
// differs.
void ContactTracker::stayReport(const Pair& pair) {
    PairReport r = exitReport(pair);
    r.phase = ReportPhase::Stay;
    reports_.push_back(std::move(r));
}

PairReport ContactTracker::exitReport(const Pair& pair) {
    PairReport r;
    r.phase = ReportPhase::Exit;
    r.trigger = pair.trigger;
    r.a = pair.a;
    r.b = pair.b;
    r.orderA = pair.key.a;
    r.orderB = pair.key.b;
    return r;
}

std::vector<PairReport> ContactTracker::endStep() {
    for (std::uint32_t slot = 0; slot < pairs_.size(); ++slot) {
        const Pair& p = pairs_[slot];
        if (!p.live || p.stamp == stamp_)
            continue;
        // A pair whose enter was never delivered ends silently. The report is built before
        // erase(), which resets the pair.
        if (p.delivered)
            reports_.push_back(exitReport(p));
        // erase() frees the slot without shrinking pairs_, so the loop may go on over the indices.
        erase(slot);
    }
    sortReports(reports_);
    return std::move(reports_);
}

std::vector<PairReport> ContactTracker::remove(const Collider& collider) {
    std::vector<PairReport> out;
    auto it = byCollider_.find(collider.order());
    if (it == byCollider_.end())
        return out;
    const std::vector<std::uint32_t> slots = it->second; // erase() edits the list
    for (std::uint32_t slot : slots) {
        if (pairs_[slot].delivered)
            out.push_back(exitReport(pairs_[slot]));
        erase(slot);
    }
    sortReports(out);
    return out;
}

void ContactTracker::markDelivered(const PairReport& report) {
    const std::uint32_t slot = find(Key{report.orderA, report.orderB});
    // The kind must match too: if the pair has since changed between contact and trigger, a report
    // of the old kind must not mark the new enter as delivered.
    if (slot != none && pairs_[slot].trigger == report.trigger)
        pairs_[slot].delivered = true;
}

bool ContactTracker::tracked(const PairReport& report) const {
    const std::uint32_t slot = find(Key{report.orderA, report.orderB});
    return slot != none && pairs_[slot].trigger == report.trigger;
}

int ContactTracker::kind(const Collider& a, const Collider& b) const {
    Key key = a.order() < b.order() ? Key{a.order(), b.order()} : Key{b.order(), a.order()};
    const std::uint32_t slot = find(key);
    return slot == none ? -1 : int(pairs_[slot].trigger);
}

void ContactTracker::clear() {
    pairs_.clear();
    freeSlots_.clear();
    table_.clear();
    byCollider_.clear();
    reports_.clear();
    live_ = 0;
}

} // namespace engine
