// Inside the navigation module only: the crowd's per-agent work only where it can change
// something.
#pragma once

#include <DetourCrowd.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace engine {

// DetourCrowd does two things for every agent every step that often find nothing:
// - it samples velocities against neighbours and walls even with none near, which then
//   only blends the desired velocity with the current one at the cost of the whole
//   pattern; the gate turns avoidance off for the step on agents that had no neighbour in
//   their last step and whose step would find none (no other agent within their query
//   range, as the crowd looks) and no wall segment facing them in a boundary the step
//   keeps; they take their desired velocity;
// - it casts a ray for a shortcut past the next corner even when the next corner is the
//   end of the path, where the straight way cannot get shorter; the gate turns that off
//   for the step when the agent's last corners ended there.
// Afterwards the flags are as they were. The scratch space is kept between frames.
class StepGate {
public:
    // On the crowd's active agents, right before and after its step.
    void before(std::span<dtCrowdAgent* const> agents);
    void after();

private:
    struct Member {
        dtCrowdAgent* agent;
        std::int64_t cell;
    };
    using Members = std::vector<Member>;
    static constexpr std::size_t bruteForceChecks = 1024; // pairs, before cells pay

    [[nodiscard]] bool hasNeighbour(const dtCrowdAgent& ag, float cellSize) const;
    [[nodiscard]] static bool hasNeighbour(const dtCrowdAgent& ag, Members::const_iterator first,
                                           Members::const_iterator last);
    [[nodiscard]] static bool facesWall(const dtCrowdAgent& ag);

    Members members_;
    struct Gated {
        dtCrowdAgent* agent;
        unsigned char flags; // as they were
    };
    std::vector<Gated> gated_;
    std::vector<dtCrowdAgent*> lone_; // avoiding, with no neighbour in the last step
};

} // namespace engine
