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

void sortReports(std::vector<PairReport>& reports) {
    std::stable_sort(reports.begin(), reports.end(), [](const PairReport& x, const PairReport& y) {
        if (x.orderA != y.orderA)
            return x.orderA < y.orderA;
        if (x.orderB != y.orderB)
            return x.orderB < y.orderB;
        return phaseRank(x.phase) < phaseRank(y.phase);
    });
}

} // namespace

void ContactTracker::beginStep() {
    ++stamp_;
    reports_.clear();
}

void ContactTracker::touch(Collider& a, Collider& b, bool trigger,
                           std::vector<ContactPoint> contacts, glm::vec3 relativeVelocity) {
    touch(a, b, trigger, 0.0f, 0.0f, relativeVelocity, [&] { return std::move(contacts); });
}

void ContactTracker::record(Pair& p, bool fresh, Collider& first, Collider& second, const Key& key,
                            bool trigger, std::vector<ContactPoint>* contacts,
                            glm::vec3 relativeVelocity) {
    auto report = [&](ReportPhase phase, bool asTrigger, bool withContacts) {
        PairReport r;
        r.phase = phase;
        r.trigger = asTrigger;
        r.a = &first;
        r.b = &second;
        r.orderA = key.a;
        r.orderB = key.b;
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
        p.delivered = false;
        report(ReportPhase::Enter, trigger, true);
    } else if (trigger && p.delivered) {
        report(ReportPhase::Stay, true, false);
    }
    p.stamp = stamp_;
}

PairReport ContactTracker::exitReport(const Key& key, const Pair& pair) {
    PairReport r;
    r.phase = ReportPhase::Exit;
    r.trigger = pair.trigger;
    r.a = pair.a;
    r.b = pair.b;
    r.orderA = key.a;
    r.orderB = key.b;
    return r;
}

std::vector<PairReport> ContactTracker::endStep() {
    for (auto it = pairs_.begin(); it != pairs_.end();) {
        if (it->second.stamp != stamp_) {
            if (it->second.delivered)
                reports_.push_back(exitReport(it->first, it->second));
            it = pairs_.erase(it);
        } else {
            ++it;
        }
    }
    sortReports(reports_);
    return std::move(reports_);
}

std::vector<PairReport> ContactTracker::remove(const Collider& collider) {
    std::vector<PairReport> out;
    const std::uint64_t order = collider.order();
    for (auto it = pairs_.begin(); it != pairs_.end();) {
        if (it->first.a == order || it->first.b == order) {
            if (it->second.delivered)
                out.push_back(exitReport(it->first, it->second));
            it = pairs_.erase(it);
        } else {
            ++it;
        }
    }
    sortReports(out);
    return out;
}

void ContactTracker::markDelivered(const PairReport& report) {
    auto it = pairs_.find(Key{report.orderA, report.orderB});
    if (it != pairs_.end() && it->second.trigger == report.trigger)
        it->second.delivered = true;
}

bool ContactTracker::tracked(const PairReport& report) const {
    auto it = pairs_.find(Key{report.orderA, report.orderB});
    return it != pairs_.end() && it->second.trigger == report.trigger;
}

int ContactTracker::kind(const Collider& a, const Collider& b) const {
    Key key = a.order() < b.order() ? Key{a.order(), b.order()} : Key{b.order(), a.order()};
    auto it = pairs_.find(key);
    return it == pairs_.end() ? -1 : int(it->second.trigger);
}

void ContactTracker::clear() {
    pairs_.clear();
    reports_.clear();
}

} // namespace engine
