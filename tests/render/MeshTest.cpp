// The primitive shapes: closed, facing outward, at their documented sizes.
#include "engine/render/Mesh.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace engine;

namespace {

// Walks each shape at each detail level, compares its bounds with the expected half sizes, then
// takes the triangles one by one and checks that their winding and vertex normals face outward.
TEST(MeshTest, EveryShapeAtEveryDetailHasItsSizeAndOutwardTriangles) {
    struct Case {
        MeshShape shape;
        glm::vec3 half;
    };
    // Half extents from the centre: a capsule or cylinder is 2 units high, and the plane is 10 by
    // 10 with no thickness.
    const Case cases[] = {
        {MeshShape::Box, {0.5f, 0.5f, 0.5f}},     {MeshShape::Sphere, {0.5f, 0.5f, 0.5f}},
        {MeshShape::Capsule, {0.5f, 1.0f, 0.5f}}, {MeshShape::Cylinder, {0.5f, 1.0f, 0.5f}},
        {MeshShape::Plane, {5.0f, 0.0f, 5.0f}},   {MeshShape::Cone, {0.5f, 0.5f, 0.5f}},
    };
    for (int detail = 0; detail < meshDetailLevels; ++detail)
        for (const Case& c : cases) {
            const MeshData& m = meshOf(c.shape, detail);
            SCOPED_TRACE(std::to_string(int(c.shape)) + " detail " + std::to_string(detail));
            // Fatal, because the loop below uses one index for both arrays.
            ASSERT_EQ(m.positions.size(), m.normals.size());
            // Whole triangles only, which keeps i + 1 and i + 2 inside the list.
            ASSERT_EQ(m.indices.size() % 3, 0u);
            EXPECT_NEAR(m.boundsMax.x, c.half.x, 1e-4);
            EXPECT_NEAR(m.boundsMax.y, c.half.y, 1e-4);
            EXPECT_NEAR(m.boundsMax.z, c.half.z, 1e-4);
            EXPECT_NEAR(m.boundsMin.x, -c.half.x, 1e-4);
            EXPECT_NEAR(m.boundsMin.y, -c.half.y, 1e-4);
            int inward = 0;
            for (std::size_t i = 0; i < m.indices.size(); i += 3) {
                glm::vec3 a = m.positions[m.indices[i]], b = m.positions[m.indices[i + 1]],
                          d = m.positions[m.indices[i + 2]];
                glm::vec3 n = glm::cross(b - a, d - a);
                // The cross product's length is twice the triangle's area, so a collapsed triangle
                // has no usable direction.
                if (glm::length(n) < 1e-7f)
                    continue; // the point of a cone or a pole
                glm::vec3 centroid = (a + b + d) / 3.0f;
                // The solids are convex and centred on the origin, so a triangle's centroid points
                // outward. The plane's centroids lie in y = 0, at right angles to its normal, so
                // up is used instead.
                glm::vec3 outward = c.shape == MeshShape::Plane ? glm::vec3(0, 1, 0) : centroid;
                if (glm::dot(n, outward) <= 0)
                    ++inward;
                // Vertex normals agree with the winding.
                EXPECT_GT(glm::dot(m.normals[m.indices[i]], n), 0);
            }
            EXPECT_EQ(inward, 0);
        }
    // The coarse level has fewer triangles for curved shapes.
    EXPECT_LT(meshOf(MeshShape::Sphere, 1).indices.size(),
              meshOf(MeshShape::Sphere, 0).indices.size());
}

} // namespace
