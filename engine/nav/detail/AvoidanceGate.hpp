// Inside the navigation module only: obstacle avoidance only where there is something to
// avoid.
#pragma once

#include <DetourCrowd.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

// DetourCrowd samples velocities for every agent that avoids, even one with no neighbour
// and no wall near: the sampling then only blends the desired velocity with the current
// one, at the cost of the whole pattern. Before the crowd's step, AvoidanceGate turns
// avoidance off for that step on the agents whose step would find no neighbour (no other
// agent within their query range, as the crowd looks) and no wall segment facing them in
// a boundary the step keeps; they take their desired velocity as it is. Afterwards their
// flags are as they were. The scratch space is kept between frames.
class AvoidanceGate {
public:
    void before(dtCrowd& crowd);
    void after();

private:
    struct Member {
        dtCrowdAgent* agent;
        std::int64_t cell;
    };
    using Members = std::vector<Member>;
    static constexpr std::size_t smallCrowd = 24;

    [[nodiscard]] bool hasNeighbour(const dtCrowdAgent& ag, float cellSize) const;
    [[nodiscard]] static bool hasNeighbour(const dtCrowdAgent& ag, Members::const_iterator first,
                                           Members::const_iterator last);
    [[nodiscard]] static bool facesWall(const dtCrowdAgent& ag);

    Members members_;
    std::vector<dtCrowdAgent*> gated_;
};

} // namespace engine
