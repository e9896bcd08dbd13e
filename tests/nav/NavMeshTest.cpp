// Baking triangles into a navigation mesh, and the queries on it, without an engine.
#include "engine/nav/NavMesh.hpp"
#include "engine/nav/detail/NavMeshSettingsJson.hpp"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// A flat square of side `size` at height `y`, centred on the origin, as two triangles.
void square(std::vector<glm::vec3>& v, std::vector<std::uint32_t>& i, float size, float y,
            glm::vec3 offset = glm::vec3(0)) {
    auto base = std::uint32_t(v.size());
    float h = size / 2;
    v.push_back(offset + glm::vec3(-h, y, -h));
    v.push_back(offset + glm::vec3(-h, y, h));
    v.push_back(offset + glm::vec3(h, y, h));
    v.push_back(offset + glm::vec3(h, y, -h));
    for (std::uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u})
        i.push_back(base + k);
}

TEST(NavMeshBaking, FlatFloorGivesStraightPathsAndKeepsClearOfEdges) {
    std::vector<glm::vec3> v;
    std::vector<std::uint32_t> i;
    square(v, i, 20, 0);
    NavMeshBake baked = NavMesh::bake(v, i, NavMeshSettings{});
    ASSERT_TRUE(baked.mesh) << baked.error;
    const NavMesh& mesh = *baked.mesh;
    EXPECT_GT(mesh.polygonCount(), 0);

    NavPath path = mesh.findPath({-5, 0, -5}, {5, 0, 5});
    ASSERT_TRUE(path.found());
    EXPECT_TRUE(path.complete);
    EXPECT_NEAR(path.length, std::sqrt(200.0f), 0.05f);
    EXPECT_NEAR(path.corners.front().x, -5, 0.05f);
    EXPECT_NEAR(path.corners.back().z, 5, 0.05f);

    // The agent radius (0.5, rounded up to whole cells of 0.2) is kept clear of the
    // floor's edge at x = 10.
    auto edge = mesh.nearestPoint({9.9f, 0, 0});
    ASSERT_TRUE(edge);
    EXPECT_LE(edge->x, 9.5f);
    EXPECT_GE(edge->x, 9.5f - 0.4f);
    EXPECT_FALSE(mesh.nearestPoint({0, 10, 0})); // far above: not on the mesh
}

TEST(NavMeshBaking, DisconnectedFloorsGiveAPartialPath) {
    std::vector<glm::vec3> v;
    std::vector<std::uint32_t> i;
    square(v, i, 6, 0, {-6, 0, 0});
    square(v, i, 6, 0, {6, 0, 0});
    NavMeshBake baked = NavMesh::bake(v, i, NavMeshSettings{});
    ASSERT_TRUE(baked.mesh) << baked.error;
    NavPath path = baked.mesh->findPath({-6, 0, 0}, {6, 0, 0});
    ASSERT_TRUE(path.found());
    EXPECT_FALSE(path.complete);
    EXPECT_LT(path.corners.back().x, -2); // as near as the left floor gets
}

TEST(NavMeshBaking, NothingWalkableIsAnErrorNotAMesh) {
    std::vector<glm::vec3> v;
    std::vector<std::uint32_t> i;
    EXPECT_EQ(NavMesh::bake(v, i, NavMeshSettings{}).error, "no walkable geometry");
    // A wall (vertical square) has no walkable side.
    v = {{0, 0, 0}, {0, 4, 0}, {0, 4, 4}, {0, 0, 4}};
    i = {0, 1, 2, 0, 2, 3};
    NavMeshBake wall = NavMesh::bake(v, i, NavMeshSettings{});
    EXPECT_FALSE(wall.mesh);
    EXPECT_FALSE(wall.error.empty());
}

// Recast rounds a floor up to the top of its voxel; the mesh must lie on the floor itself,
// or an agent standing on it hovers and never touches what it walks over.
TEST(NavMeshBaking, MeshLiesOnTheFloorItWasBakedFrom) {
    struct Case {
        float floor;      // height of the walkable square
        float lowest;     // the geometry's lowest point, which sets where voxels start
        float cellHeight; // voxel height
    };
    const Case cases[] = {
        {0, 0, 0.1f},  {0, -1, 0.1f}, {0.03f, -0.33f, 0.1f}, {0.37f, -1, 0.1f},
        {4, -1, 0.1f}, {0, -1, 0.2f}, {0.37f, 0, 0.2f},      {0.03f, -1, 0.05f},
    };
    for (const Case& c : cases) {
        std::vector<glm::vec3> v;
        std::vector<std::uint32_t> i;
        square(v, i, 20, c.floor);
        if (c.lowest < c.floor)
            square(v, i, 2, c.lowest, {30, 0, 0}); // out of the way, only lowers the grid
        NavMeshSettings s;
        s.cellHeight = c.cellHeight;
        NavMeshBake baked = NavMesh::bake(v, i, s);
        ASSERT_TRUE(baked.mesh) << baked.error;
        for (glm::vec3 at : {glm::vec3(0, 0, 0), glm::vec3(-8, 0, 5), glm::vec3(9, 0, -9)}) {
            auto on = baked.mesh->nearestPoint(at + glm::vec3(0, c.floor, 0));
            ASSERT_TRUE(on);
            EXPECT_NEAR(on->y, c.floor, 1e-3f)
                << "floor " << c.floor << ", lowest " << c.lowest << ", cells " << c.cellHeight
                << " at " << at.x << ", " << at.z;
        }
    }

    // A slope rising 2 over 10 with a flat landing at its top: the mesh follows the slope.
    std::vector<glm::vec3> v = {{-5, 0, -5}, {-5, 2, 5}, {5, 2, 5}, {5, 0, -5}};
    std::vector<std::uint32_t> i = {0, 1, 2, 0, 2, 3};
    square(v, i, 10, 2, {0, 0, 10});
    NavMeshBake baked = NavMesh::bake(v, i, NavMeshSettings{});
    ASSERT_TRUE(baked.mesh) << baked.error;
    for (float z : {-3.0f, 0.0f, 2.5f, 8.0f, 12.0f}) {
        const float floor = z >= 5 ? 2 : (z + 5) * 0.2f;
        auto on = baked.mesh->nearestPoint({1, floor, z});
        ASSERT_TRUE(on);
        EXPECT_NEAR(on->y, floor, 0.02f) << "at z " << z;
        EXPECT_LE(on->y, floor + 1e-3f) << "at z " << z;
    }
}

TEST(NavMeshBaking, SettingsAreReadWithProblemsNamed) {
    NavMeshSettings s;
    std::string problems = readNavMeshSettings(
        s, nlohmann::json::parse(
               R"({"agentRadius": 0.3, "agentHeight": "tall", "agentMaxSlope": 95, "speed": 2})"));
    EXPECT_FLOAT_EQ(s.agentRadius, 0.3f);
    EXPECT_FLOAT_EQ(s.agentHeight, 2.0f);
    EXPECT_FLOAT_EQ(s.agentMaxSlope, 45.0f);
    EXPECT_NE(problems.find("agentHeight"), std::string::npos) << problems;
    EXPECT_NE(problems.find("agentMaxSlope"), std::string::npos) << problems;
    EXPECT_NE(problems.find("speed"), std::string::npos) << problems;
    NavMeshSettings defaults;
    EXPECT_EQ(readNavMeshSettings(defaults, nlohmann::json::object()), "");
}

} // namespace
