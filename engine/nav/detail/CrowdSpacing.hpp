// Inside the navigation module only: keeping a crowd's agents from packing into one another.
#pragma once

#include <DetourCrowd.h>

#include <cstdint>
#include <span>
#include <vector>

namespace engine {

// DetourCrowd pushes an agent out of at most its six nearest neighbours and averages the
// push, so a crowd pressing on one spot (a shared destination) packs ever tighter there.
// CrowdSpacing pushes each agent clear of every agent it overlaps, over a few rounds, and
// keeps it on the mesh through its corridor. The scratch space is kept between frames.
class CrowdSpacing {
public:
    // Run after dtCrowd::update on the crowd's active agents (in the crowd's order):
    // afterwards no two walking agents' centres are closer than `spread` times the sum of
    // their crowd radii (as far as the mesh lets them move).
    void apply(std::span<dtCrowdAgent* const> agents, dtNavMeshQuery& query,
               const dtQueryFilter& filter, float spread);

private:
    struct Member {
        dtCrowdAgent* agent;
        float x, y, z; // where it is pushed to
        float radius, height;
        std::int64_t cell;
        std::uint32_t order; // in the crowd, which breaks ties between cells' members
        bool pinned = false; // held by the mesh's edge: the others give way
    };
    struct Near {
        std::uint32_t i, j;
    };
    // Moves the two clear of each other, each by half the overlap unless one is pinned.
    static void separate(Member& a, Member& b);

    std::vector<Member> members_;
    std::vector<Near> near_;
};

} // namespace engine
