// NavMesh: a baked navigation mesh (Recast and Detour underneath) and the queries that
// are asked of it. Baking is separate from querying: bake() builds a mesh from triangles
// once; the const queries may then be asked any number of times.
#pragma once

#include "engine/nav/NavMeshSettings.hpp"

#include <glm/glm.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine {

class NavMesh;

struct NavMeshBake {
    std::unique_ptr<NavMesh> mesh; // null when the bake failed or found nothing walkable
    std::string error;             // why there is no mesh
};

// A path over the mesh: the corners to walk through, start and end included.
struct NavPath {
    std::vector<glm::vec3> corners;
    float length = 0;      // world units along the corners
    bool complete = false; // reaches the asked end (else it ends as near as it can get)
    [[nodiscard]] bool found() const { return !corners.empty(); }
};

class NavMesh {
    struct Key {
        explicit Key() = default;
    };

public:
    explicit NavMesh(Key); // made by bake()
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    // Bakes world-space triangles (three indices each) into a mesh, which lies on the
    // walkable triangles (not on the tops of Recast's voxels above them), so an agent's
    // feet are on the floor it walks.
    [[nodiscard]] static NavMeshBake bake(std::span<const glm::vec3> vertices,
                                          std::span<const std::uint32_t> indices,
                                          const NavMeshSettings& settings);
    // A key for the mesh that bake() makes of these triangles with these settings (a cache
    // file's name).
    [[nodiscard]] static std::uint64_t geometryKey(std::span<const glm::vec3> vertices,
                                                   std::span<const std::uint32_t> indices,
                                                   const NavMeshSettings& settings);
    // A mesh from what save() wrote; the error says why a file cannot be used.
    [[nodiscard]] static NavMeshBake load(const std::filesystem::path& file,
                                          const NavMeshSettings& settings);
    // Writes the baked mesh to `file` (through a file beside it, renamed when complete, so
    // readers never see half a mesh). Returns "" or what went wrong.
    [[nodiscard]] std::string save(const std::filesystem::path& file) const;

    [[nodiscard]] const NavMeshSettings& settings() const { return settings_; }
    [[nodiscard]] int polygonCount() const;
    // World bounds of the walkable area.
    [[nodiscard]] glm::vec3 boundsMin() const { return boundsMin_; }
    [[nodiscard]] glm::vec3 boundsMax() const { return boundsMax_; }

    // The point of the mesh nearest to `p` within `halfExtents` (world units per axis),
    // or nothing when the mesh is not that close.
    [[nodiscard]] std::optional<glm::vec3> nearestPoint(glm::vec3 p, glm::vec3 halfExtents) const;
    // The nearest point within the default reach: twice the agent radius across, the
    // agent height up and down.
    [[nodiscard]] std::optional<glm::vec3> nearestPoint(glm::vec3 p) const;
    // The shortest path from `from` to `to`, both first moved onto the mesh.
    [[nodiscard]] NavPath findPath(glm::vec3 from, glm::vec3 to) const;
    // The mesh's triangles (for debug drawing), world space.
    void appendTriangles(std::vector<glm::vec3>& vertices,
                         std::vector<std::uint32_t>& indices) const;

    struct Impl; // Detour's objects; seen only inside the navigation module
    [[nodiscard]] Impl& impl() const { return *impl_; }

private:
    static NavMeshBake fromData(std::vector<unsigned char> bytes, const NavMeshSettings& settings,
                                glm::vec3 boundsMin, glm::vec3 boundsMax);

    std::unique_ptr<Impl> impl_;
    std::vector<unsigned char> data_; // Detour's mesh data, as baked (for save())
    NavMeshSettings settings_;
    glm::vec3 boundsMin_{0}, boundsMax_{0};
};

} // namespace engine
