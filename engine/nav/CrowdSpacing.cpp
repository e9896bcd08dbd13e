#include "engine/nav/detail/CrowdSpacing.hpp"

#include <DetourCommon.h>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
constexpr int rounds = 4;     // of each pass
constexpr float reach = 1.1f; // pairs looked at: this much beyond touching, as a factor

// Keys of one column of cells (one cx) are consecutive in cz.
std::int64_t cellKey(std::int64_t cx, std::int64_t cz) {
    return cx * (std::int64_t(1) << 32) + cz;
}
} // namespace

void CrowdSpacing::apply(std::span<dtCrowdAgent* const> agents, dtNavMeshQuery& query,
                         const dtQueryFilter& filter, float spread) {
    members_.clear();
    near_.clear();
    float widest = 0;
    for (dtCrowdAgent* ag : agents) {
        if (!ag->active || ag->state != DT_CROWDAGENT_STATE_WALKING)
            continue;
        members_.push_back({ag, ag->npos[0], ag->npos[1], ag->npos[2], ag->params.radius * spread,
                            ag->params.height, 0, std::uint32_t(members_.size())});
        widest = std::max(widest, members_.back().radius);
    }
    if (members_.size() < 2 || widest <= 0)
        return;

    // Agents into cells as wide as the widest pair can reach; neighbours are in the 3 x 3
    // cells around. Sorted by cell (then by crowd index, which keeps the order fixed).
    const float cellSize = 2 * widest * reach;
    for (Member& m : members_)
        m.cell = cellKey(std::int64_t(std::floor(m.x / cellSize)),
                         std::int64_t(std::floor(m.z / cellSize)));
    std::sort(members_.begin(), members_.end(), [](const Member& a, const Member& b) {
        return a.cell != b.cell ? a.cell < b.cell : a.order < b.order;
    });
    auto byCell = [](const Member& m, std::int64_t key) { return m.cell < key; };
    for (std::uint32_t i = 0; i < members_.size(); ++i) {
        const Member& a = members_[i];
        const std::int64_t cx = std::int64_t(std::floor(a.x / cellSize));
        const std::int64_t cz = std::int64_t(std::floor(a.z / cellSize));
        for (std::int64_t dx = -1; dx <= 1; ++dx) {
            const std::int64_t last = cellKey(cx + dx, cz + 1);
            auto it = std::lower_bound(members_.begin(), members_.end(), cellKey(cx + dx, cz - 1),
                                       byCell);
            for (; it != members_.end() && it->cell <= last; ++it) {
                const auto j = std::uint32_t(it - members_.begin());
                if (j <= i)
                    continue;
                const Member& b = *it;
                const float apart = (a.radius + b.radius) * reach;
                const float ddx = b.x - a.x, ddz = b.z - a.z;
                if (ddx * ddx + ddz * ddz < apart * apart &&
                    std::abs(b.y - a.y) < std::max(a.height, b.height) * 0.5f)
                    near_.push_back({i, j});
            }
        }
    }
    if (near_.empty())
        return;
    // Pair by pair (pairs in a fixed order, so the outcome is too): each side moves half
    // the overlap. Then onto the mesh; an agent the mesh's edge held back is pinned there
    // and the others give way to it in a second pass.
    for (int pass = 0; pass < 2; ++pass) {
        for (int round = 0; round < rounds; ++round)
            for (const Near& n : near_)
                separate(members_[n.i], members_[n.j]);
        for (Member& m : members_) {
            dtCrowdAgent* ag = m.agent;
            if (m.x == ag->npos[0] && m.z == ag->npos[2])
                continue;
            const float to[3] = {m.x, m.y, m.z};
            ag->corridor.movePosition(to, &query, &filter);
            dtVcopy(ag->npos, ag->corridor.getPos());
            m.pinned = m.pinned || dtVdist2DSqr(to, ag->npos) > 1e-6f;
            m.x = ag->npos[0];
            m.y = ag->npos[1];
            m.z = ag->npos[2];
        }
    }
}

void CrowdSpacing::separate(Member& a, Member& b) {
    const float apart = a.radius + b.radius;
    const float dx = b.x - a.x, dz = b.z - a.z;
    const float d2 = dx * dx + dz * dz;
    if (d2 >= apart * apart || (a.pinned && b.pinned))
        return;
    const float shareA = a.pinned ? 0.0f : b.pinned ? 1.0f : 0.5f;
    const float shareB = 1 - shareA;
    const float d = std::sqrt(d2);
    if (d < 1e-4f) {
        // On top of each other: apart along x, the first of the pair to the left.
        a.x -= apart * shareA;
        b.x += apart * shareB;
        return;
    }
    const float push = (apart - d) / d;
    a.x -= dx * push * shareA;
    a.z -= dz * push * shareA;
    b.x += dx * push * shareB;
    b.z += dz * push * shareB;
}

} // namespace engine
