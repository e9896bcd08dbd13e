// Inside the navigation module only: the Detour objects behind a NavMesh.
#pragma once

#include "engine/nav/NavMesh.hpp"

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

namespace engine {

struct NavMesh::Impl {
    static constexpr int maxPathPolygons = 512;

    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtQueryFilter filter;

    Impl() = default;
    ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // The polygon nearest to `p` within `halfExtents` and the point on it; 0 when none.
    dtPolyRef nearest(glm::vec3 p, glm::vec3 halfExtents, glm::vec3& point) const;
    // Corners and length of the straight path from `start` to `end` through `polys`.
    NavPath straighten(glm::vec3 start, glm::vec3 end, const dtPolyRef* polys, int count,
                       bool complete) const;
    // Length only, without keeping the corners.
    float straightLength(glm::vec3 start, glm::vec3 end, const dtPolyRef* polys, int count) const;
};

inline const float* raw(const glm::vec3& v) {
    return &v.x;
}
inline float* raw(glm::vec3& v) {
    return &v.x;
}

} // namespace engine
