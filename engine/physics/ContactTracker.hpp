// ContactTracker: remembers which collider pairs touch and turns each fixed step's set of
// touching pairs into enter, stay and exit reports, ordered by the colliders' creation
// order. It knows nothing of the simulation that finds the pairs.
#pragma once

#include "engine/core/base/Ref.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/Collision.hpp"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace engine {

enum class ReportPhase { Enter, Stay, Exit };

// One report about a pair; `a` is the collider created first.
struct PairReport {
    ReportPhase phase = ReportPhase::Enter;
    bool trigger = false; // a trigger pair (onTrigger...) or a contact (onCollision...)
    Ref<Collider> a, b;
    std::vector<ContactPoint> contacts; // normals point from b towards a
    glm::vec3 relativeVelocity{0};      // a's velocity minus b's
    std::uint64_t orderA = 0, orderB = 0;
};

class ContactTracker {
public:
    // Starts a step's set of touching pairs.
    void beginStep();
    // Records that `a` and `b` touch in this step (either order; contacts' normals point
    // from b towards a as given, relativeVelocity is a's minus b's).
    void touch(Collider& a, Collider& b, bool trigger, std::vector<ContactPoint> contacts,
               glm::vec3 relativeVelocity);
    // The same for shapes `closest` apart (world units, negative when overlapping): a pair
    // not yet touching begins only within `enterDistance`, one touching stays. `contacts()`
    // is asked only when a report needs the points; `wantsStay()` only when a trigger pair
    // would report a stay (no one listening: no report).
    template <class MakeContacts, class WantsStay>
    void touch(Collider& a, Collider& b, bool trigger, float closest, float enterDistance,
               glm::vec3 relativeVelocity, MakeContacts&& contacts, WantsStay&& wantsStay);
    // Ends the step: pairs not touched are reported as exits. Returns the step's reports
    // in order (by pair, then exit of an old kind before enter of a new one).
    [[nodiscard]] std::vector<PairReport> endStep();

    // Forgets every pair of `collider` and returns their exits (only of pairs whose enter
    // was delivered), in order.
    [[nodiscard]] std::vector<PairReport> remove(const Collider& collider);
    // Marks the pair's enter as delivered, so a later removal reports its exit.
    void markDelivered(const PairReport& report);
    // Whether the pair of the report is still tracked as touching.
    [[nodiscard]] bool tracked(const PairReport& report) const;
    // How the pair is tracked: -1 not touching, 0 as a contact, 1 as a trigger pair.
    [[nodiscard]] int kind(const Collider& a, const Collider& b) const;
    void clear();

    [[nodiscard]] std::size_t size() const { return live_; }

private:
    struct Key {
        std::uint64_t a, b;
        bool operator==(const Key&) const = default;
    };
    struct Pair {
        Key key{0, 0};
        Ref<Collider> a, b;
        bool live = false;
        bool trigger = false;
        bool delivered = false; // the enter has reached the components
        std::uint64_t stamp = 0;
    };
    static constexpr std::uint32_t none = ~std::uint32_t(0);

    // The exit report that ends a tracked pair.
    [[nodiscard]] static PairReport exitReport(const Pair& pair);
    void stayReport(const Pair& pair);
    // Records the touch of a tracked or new pair; `fresh` says it was just inserted.
    void record(Pair& p, bool fresh, Collider& first, Collider& second, bool trigger,
                std::vector<ContactPoint>* contacts, glm::vec3 relativeVelocity);
    [[nodiscard]] static bool needsContacts(const Pair& p, bool fresh, bool trigger) {
        return fresh || p.trigger != trigger;
    }
    // A stay of this kind would be reported for the pair now.
    [[nodiscard]] static bool staying(const Pair& p, bool fresh, bool trigger) {
        return !fresh && trigger && p.trigger && p.delivered;
    }
    [[nodiscard]] static std::size_t hash(const Key& k) {
        return std::size_t((k.a * 0x9E3779B97F4A7C15ull) ^ (k.b * 0xC2B2AE3D27D4EB4Full));
    }

    // The pairs live in slots; an open-addressed table finds a pair's slot by its key, and
    // each collider keeps the slots of its pairs, so a removal visits only those.
    [[nodiscard]] std::uint32_t find(const Key& key) const;
    std::uint32_t insert(const Key& key);
    void erase(std::uint32_t slot);
    void growTable();
    static void unlist(std::vector<std::uint32_t>& list, std::uint32_t slot);

    std::vector<Pair> pairs_;
    std::vector<std::uint32_t> freeSlots_;
    std::vector<std::uint32_t> table_; // slot + 1, 0 for empty; size a power of two
    std::size_t live_ = 0;
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> byCollider_;
    std::vector<PairReport> reports_;
    std::uint64_t stamp_ = 0;
};

template <class MakeContacts, class WantsStay>
void ContactTracker::touch(Collider& a, Collider& b, bool trigger, float closest,
                           float enterDistance, glm::vec3 relativeVelocity, MakeContacts&& contacts,
                           WantsStay&& wantsStay) {
    const bool swapped = b.order() < a.order();
    Collider& first = swapped ? b : a;
    Collider& second = swapped ? a : b;
    const Key key{first.order(), second.order()};
    std::uint32_t slot = find(key);
    const bool fresh = slot == none;
    if (fresh) {
        if (closest > enterDistance)
            return;
        slot = insert(key);
    }
    Pair& p = pairs_[slot];
    if (!fresh && p.stamp == stamp_)
        return; // already seen in this step
    if (staying(p, fresh, trigger)) {
        p.stamp = stamp_;
        if (wantsStay())
            stayReport(p);
        return;
    }
    if (needsContacts(p, fresh, trigger)) {
        std::vector<ContactPoint> points = contacts();
        if (swapped) {
            for (auto& c : points)
                c.normal = -c.normal;
            relativeVelocity = -relativeVelocity;
        }
        record(p, fresh, first, second, trigger, &points, relativeVelocity);
    } else {
        record(p, fresh, first, second, trigger, nullptr, relativeVelocity);
    }
}

} // namespace engine
