#include "engine/render/Mesh.hpp"

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr float pi = glm::pi<float>();

struct Builder {
    MeshData m;
    std::uint32_t vertex(glm::vec3 p, glm::vec3 n) {
        m.positions.push_back(p);
        m.normals.push_back(glm::normalize(n));
        return std::uint32_t(m.positions.size() - 1);
    }
    void tri(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        m.indices.insert(m.indices.end(), {a, b, c});
    }
    // A quad a-b-c-d counter-clockwise seen from outside.
    void quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
        tri(a, b, c);
        tri(a, c, d);
    }
};

void box(Builder& b) {
    // One face per axis direction, with its own normals for flat shading.
    const glm::vec3 normals[6] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                  {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
    for (glm::vec3 n : normals) {
        // Two axes spanning the face, chosen so u x v = n (counter-clockwise from outside).
        glm::vec3 u = std::abs(n.y) > 0.5f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
        glm::vec3 v = glm::cross(n, u);
        u = glm::cross(v, n);
        glm::vec3 c = n * 0.5f;
        auto p0 = b.vertex(c - u * 0.5f - v * 0.5f, n);
        auto p1 = b.vertex(c + u * 0.5f - v * 0.5f, n);
        auto p2 = b.vertex(c + u * 0.5f + v * 0.5f, n);
        auto p3 = b.vertex(c - u * 0.5f + v * 0.5f, n);
        b.quad(p0, p1, p2, p3);
    }
}

// A surface of revolution about Y: rings from bottom to top, each (radius, y, normal in
// the r-y plane). Caps are closed by the rings reaching radius 0.
void lathe(Builder& b, const std::vector<glm::vec3>& profile, int slices) {
    std::uint32_t base = std::uint32_t(b.m.positions.size());
    for (const glm::vec3& ring : profile) {
        float r = ring.x, y = ring.y;
        for (int s = 0; s <= slices; ++s) {
            float a = 2 * pi * float(s) / float(slices);
            float ca = std::cos(a), sa = std::sin(a);
            // ring.z holds the profile normal's angle from the horizontal.
            float nx = std::cos(ring.z), ny = std::sin(ring.z);
            b.vertex({r * sa, y, r * ca}, {nx * sa, ny, nx * ca});
        }
    }
    std::uint32_t stride = std::uint32_t(slices + 1);
    for (std::size_t i = 0; i + 1 < profile.size(); ++i)
        for (int s = 0; s < slices; ++s) {
            std::uint32_t a = base + std::uint32_t(i) * stride + std::uint32_t(s);
            std::uint32_t c = a + stride;
            // Going round with increasing angle is counter-clockwise seen from outside
            // when the lower ring comes first.
            b.quad(a, a + 1, c + 1, c);
        }
}

// Appends a hemisphere's profile rings (radius, y, normal angle): the lower one from its
// pole up to the equator, the upper one from the equator to its pole.
void hemisphere(std::vector<glm::vec3>& profile, float radius, float centreY, bool lower,
                int stacks) {
    for (int i = 0; i <= stacks; ++i) {
        float t = float(i) / float(stacks);
        float ang = lower ? -pi / 2 + t * pi / 2 : t * pi / 2;
        profile.push_back({radius * std::cos(ang), centreY + radius * std::sin(ang), ang});
    }
}

void disc(Builder& b, float y, float radius, bool up, int slices) {
    glm::vec3 n(0, up ? 1 : -1, 0);
    auto c = b.vertex({0, y, 0}, n);
    std::uint32_t first = std::uint32_t(b.m.positions.size());
    for (int s = 0; s <= slices; ++s) {
        float a = 2 * pi * float(s) / float(slices);
        b.vertex({radius * std::sin(a), y, radius * std::cos(a)}, n);
    }
    for (int s = 0; s < slices; ++s) {
        std::uint32_t p = first + std::uint32_t(s);
        if (up)
            b.tri(c, p, p + 1);
        else
            b.tri(c, p + 1, p);
    }
}

} // namespace

MeshData buildMesh(MeshShape shape, int detail) {
    Builder b;
    // Modest detail: software rendering sets up triangles on one thread.
    const bool coarse = detail > 0;
    const int slices = coarse ? 12 : 16; // multiples of 4 reach the full radius on x and z
    const int sphereRings = coarse ? 3 : 6, capsuleRings = coarse ? 2 : 4;
    switch (shape) {
    case MeshShape::Box:
        box(b);
        break;
    case MeshShape::Sphere: {
        std::vector<glm::vec3> profile;
        hemisphere(profile, 0.5f, 0, true, sphereRings);
        profile.pop_back(); // the equator once
        hemisphere(profile, 0.5f, 0, false, sphereRings);
        lathe(b, profile, slices);
        break;
    }
    case MeshShape::Capsule: {
        std::vector<glm::vec3> profile;
        hemisphere(profile, 0.5f, -0.5f, true, capsuleRings);
        hemisphere(profile, 0.5f, 0.5f, false, capsuleRings);
        lathe(b, profile, slices);
        break;
    }
    case MeshShape::Cylinder: {
        lathe(b, {{0.5f, -1, 0}, {0.5f, 1, 0}}, slices);
        disc(b, 1, 0.5f, true, slices);
        disc(b, -1, 0.5f, false, slices);
        break;
    }
    case MeshShape::Plane: {
        const int cells = coarse ? 2 : 10; // subdivided so fog and lighting interpolate
        glm::vec3 n(0, 1, 0);
        for (int z = 0; z <= cells; ++z)
            for (int x = 0; x <= cells; ++x)
                b.vertex({-5 + 10 * float(x) / float(cells), 0, -5 + 10 * float(z) / float(cells)},
                         n);
        for (int z = 0; z < cells; ++z)
            for (int x = 0; x < cells; ++x) {
                std::uint32_t a = std::uint32_t(z * (cells + 1) + x);
                std::uint32_t c = a + std::uint32_t(cells + 1);
                // Seen from +Y, going +Z then +X is counter-clockwise.
                b.quad(a, c, c + 1, a + 1);
            }
        break;
    }
    case MeshShape::Cone: {
        // Side normals lean up by the cone's half-angle.
        float ang = std::atan2(0.5f, 1.0f);
        lathe(b, {{0.5f, -0.5f, ang}, {0.0f, 0.5f, ang}}, slices);
        disc(b, -0.5f, 0.5f, false, slices);
        break;
    }
    }
    if (!b.m.positions.empty()) {
        b.m.boundsMin = b.m.boundsMax = b.m.positions[0];
        for (const auto& p : b.m.positions) {
            b.m.boundsMin = glm::min(b.m.boundsMin, p);
            b.m.boundsMax = glm::max(b.m.boundsMax, p);
        }
    }
    return b.m;
}

const MeshData& meshOf(MeshShape shape, int detail) {
    static const std::array<MeshData, meshShapeCount* meshDetailLevels> meshes = [] {
        std::array<MeshData, meshShapeCount * meshDetailLevels> m;
        for (int d = 0; d < meshDetailLevels; ++d)
            for (int i = 0; i < meshShapeCount; ++i)
                m[std::size_t(d * meshShapeCount + i)] = buildMesh(MeshShape(i), d);
        return m;
    }();
    detail = std::clamp(detail, 0, meshDetailLevels - 1);
    return meshes[std::size_t(detail * meshShapeCount + int(shape))];
}

} // namespace engine
