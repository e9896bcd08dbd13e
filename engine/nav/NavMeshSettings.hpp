// NavMeshSettings: how a scene's walkable geometry is baked into a navigation mesh, read
// from the scene file's settings.navigation (every key optional) by
// detail/NavMeshSettingsJson.hpp.
#pragma once

namespace engine {

struct NavMeshSettings {
    float agentRadius = 0.5f;   // world units kept clear of walls and edges
    float agentHeight = 2;      // world units of headroom an agent needs
    float agentMaxClimb = 0.4f; // highest step an agent walks up, world units
    float agentMaxSlope = 45;   // steepest walkable slope, degrees
    float cellSize = 0.2f;      // horizontal voxel size, world units
    float cellHeight = 0.1f;    // vertical voxel size, world units
    float minRegionArea = 2;    // smaller islands of walkable area are dropped, world units²
    float mergeRegionArea = 20; // regions smaller than this merge with neighbours, world units²
    float maxEdgeLength = 12;   // longest polygon edge along walls, world units
    float maxEdgeError = 1.3f;  // how far outlines may stray from the voxels, in cells
    float detailSampleDistance = 6; // height detail sampling, in cells
    float detailMaxError = 1;       // height detail error, in cell heights
};

} // namespace engine
