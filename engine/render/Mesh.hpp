// Mesh: the primitive shapes MeshRenderer draws, built on the CPU (positions, normals,
// triangles). Sizes follow the usual editor primitives: a 1-unit box, a sphere of
// diameter 1, a capsule and a cylinder of radius 0.5 and height 2, a 10 x 10 plane facing
// +Y, and a cone of base radius 0.5 and height 1; all centred on the origin.
#pragma once

#include <glm/glm.hpp>

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

enum class MeshShape { Box, Sphere, Capsule, Cylinder, Plane, Cone };

template <class E> struct EnumNames;
template <> struct EnumNames<MeshShape> {
    static constexpr std::array<std::pair<std::string_view, MeshShape>, 12> values{{
        {"box", MeshShape::Box},
        {"sphere", MeshShape::Sphere},
        {"capsule", MeshShape::Capsule},
        {"cylinder", MeshShape::Cylinder},
        {"plane", MeshShape::Plane},
        {"cone", MeshShape::Cone},
        {"Box", MeshShape::Box},
        {"Sphere", MeshShape::Sphere},
        {"Capsule", MeshShape::Capsule},
        {"Cylinder", MeshShape::Cylinder},
        {"Plane", MeshShape::Plane},
        {"Cone", MeshShape::Cone},
    }};
};

constexpr int meshShapeCount = 6;

struct MeshData {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;     // unit, outward
    std::vector<std::uint32_t> indices; // triangles, counter-clockwise seen from outside
    glm::vec3 boundsMin{0}, boundsMax{0};
};

// Levels of detail: 0 for shapes seen large, 1 (fewer facets on curved shapes) for small
// ones and for shadows.
constexpr int meshDetailLevels = 2;

// The mesh of `shape` at a level of detail (built once and kept).
[[nodiscard]] const MeshData& meshOf(MeshShape shape, int detail = 0);
[[nodiscard]] MeshData buildMesh(MeshShape shape, int detail = 0);

} // namespace engine
