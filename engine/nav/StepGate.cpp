#include "engine/nav/detail/StepGate.hpp"

#include <DetourCommon.h>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
std::int64_t cellOf(float x, float z, float size, std::int64_t dx = 0, std::int64_t dz = 0) {
    const auto cx = std::int64_t(std::floor(x / size)) + dx;
    const auto cz = std::int64_t(std::floor(z / size)) + dz;
    return cx * (std::int64_t(1) << 32) + cz;
}
} // namespace

void StepGate::before(std::span<dtCrowdAgent* const> agents) {
    gated_.clear();
    lone_.clear();
    for (dtCrowdAgent* ag : agents) {
        if (ag->state != DT_CROWDAGENT_STATE_WALKING)
            continue;
        const unsigned char flags = ag->params.updateFlags;
        if ((flags & DT_CROWD_OPTIMIZE_VIS) && ag->ncorners > 0 &&
            (ag->cornerFlags[0] & DT_STRAIGHTPATH_END)) {
            ag->params.updateFlags = static_cast<unsigned char>(flags & ~DT_CROWD_OPTIMIZE_VIS);
            gated_.push_back({ag, flags});
        }
        // One with neighbours in its last step has them still, near enough: not looked for.
        if ((flags & DT_CROWD_OBSTACLE_AVOIDANCE) && ag->nneis == 0 && !facesWall(*ag))
            lone_.push_back(ag);
    }
    if (lone_.empty())
        return;

    // Every active agent is a neighbour to the others, walking or not, as in the crowd. A
    // few are looked for among all; many by cells as wide as the widest range.
    members_.clear();
    float widest = 0;
    for (dtCrowdAgent* ag : agents) {
        members_.push_back({ag, 0});
        widest = std::max(widest, ag->params.collisionQueryRange);
    }
    const bool byCells = lone_.size() * members_.size() > bruteForceChecks;
    const float cellSize = std::max(widest, 0.01f);
    if (byCells) {
        for (Member& m : members_)
            m.cell = cellOf(m.agent->npos[0], m.agent->npos[2], cellSize);
        std::sort(members_.begin(), members_.end(),
                  [](const Member& a, const Member& b) { return a.cell < b.cell; });
    }
    for (dtCrowdAgent* ag : lone_) {
        if (byCells ? hasNeighbour(*ag, cellSize)
                    : hasNeighbour(*ag, members_.begin(), members_.end()))
            continue;
        gated_.push_back({ag, ag->params.updateFlags});
        ag->params.updateFlags &= static_cast<unsigned char>(~DT_CROWD_OBSTACLE_AVOIDANCE);
    }
}

void StepGate::after() {
    // Backwards: an agent gated twice gets the flags it had before the first.
    for (auto g = gated_.rbegin(); g != gated_.rend(); ++g)
        g->agent->params.updateFlags = g->flags;
    gated_.clear();
}

bool StepGate::hasNeighbour(const dtCrowdAgent& ag, float cellSize) const {
    auto byCell = [](const Member& m, std::int64_t key) { return m.cell < key; };
    for (std::int64_t dx = -1; dx <= 1; ++dx) {
        auto first = std::lower_bound(members_.begin(), members_.end(),
                                      cellOf(ag.npos[0], ag.npos[2], cellSize, dx, -1), byCell);
        auto last = std::lower_bound(first, members_.end(),
                                     cellOf(ag.npos[0], ag.npos[2], cellSize, dx, 2), byCell);
        if (hasNeighbour(ag, first, last))
            return true;
    }
    return false;
}

bool StepGate::hasNeighbour(const dtCrowdAgent& ag, Members::const_iterator first,
                            Members::const_iterator last) {
    const float range = ag.params.collisionQueryRange;
    // A hair wider than the crowd's test, so rounding never drops a neighbour it finds.
    const float reach2 = range * range * 1.001f;
    for (; first != last; ++first) {
        const dtCrowdAgent& other = *first->agent;
        if (&other == &ag || std::abs(ag.npos[1] - other.npos[1]) >=
                                 (ag.params.height + other.params.height) * 0.5f * 1.001f)
            continue;
        if (dtVdist2DSqr(ag.npos, other.npos) <= reach2)
            return true;
    }
    return false;
}

// The wall segments the crowd's step would avoid: those of the agent's boundary facing it,
// unless the step gathers the boundary anew (the agent moved far enough, or it was reset).
bool StepGate::facesWall(const dtCrowdAgent& ag) {
    const float renew = ag.params.collisionQueryRange * 0.25f;
    if (dtVdist2DSqr(ag.npos, ag.boundary.getCenter()) > renew * renew * 0.999f)
        return true;
    for (int j = 0; j < ag.boundary.getSegmentCount(); ++j) {
        const float* s = ag.boundary.getSegment(j);
        if (dtTriArea2D(ag.npos, s, s + 3) >= 0.0f)
            return true;
    }
    return false;
}

} // namespace engine
