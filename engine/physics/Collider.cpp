/*
 * Numbers colliders as they are made, joins and leaves their list on enable and disable, finds the
 * body they belong to and turns their shapes into triangles. For the last, appendTriangles passes
 * shape() and the object's world matrix to appendShapeTriangles, which computes points in local
 * space for the shape's kind and feeds them to a TriangleSink. The sink settles the winding,
 * applies the matrix and appends to the caller's vectors, so the triangles of several colliders
 * can be gathered into one pair.
 */
#include "engine/physics/Collider.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/physics/Rigidbody.hpp"

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace engine {

namespace {
// Creation order across the process: reports are sorted by it, so they come out in the
// order the scene made its colliders.
std::atomic<std::uint64_t> colliderCounter{0};

// Holds references to the caller's vectors and matrix, so it must not outlive the call that made
// it.
struct TriangleSink {
    std::vector<glm::vec3>& vertices;
    std::vector<std::uint32_t>& indices;
    const glm::mat4& m;
    glm::vec3 localCenter; // for turning faces outwards (every primitive is convex)

    // Adds a new vertex on every call: corners are not shared between triangles. The index counts
    // from the start of the whole vector, so vertices already there stay valid.
    std::uint32_t vertex(glm::vec3 local) {
        vertices.push_back(glm::vec3(m * glm::vec4(local, 1)));
        return std::uint32_t(vertices.size() - 1);
    }
    // A triangle of local points, wound so its normal points away from the centre.
    void triangle(glm::vec3 a, glm::vec3 b, glm::vec3 c) {
        // Decided in local space, before the matrix is applied. With the centre at the origin,
        // (0,1,0), (1,1,0), (0,1,1) gives the normal (0,-1,0) against an outward (1/3,1,1/3); the
        // dot product is -1, so b and c change places.
        glm::vec3 n = glm::cross(b - a, c - a);
        glm::vec3 out = (a + b + c) / 3.0f - localCenter;
        if (glm::dot(n, out) < 0)
            std::swap(b, c);
        indices.push_back(vertex(a));
        indices.push_back(vertex(b));
        indices.push_back(vertex(c));
    }
    // The corners must follow one another round the outline, since the split runs along a–c.
    // Either direction will do, as triangle() turns each half by itself.
    void quad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d) {
        triangle(a, b, c);
        triangle(a, c, d);
    }
};

// Point on a unit axis frame: `axial` along the shape's axis, (u, v) across it.
glm::vec3 onAxis(Axis axis, float axial, float u, float v) {
    switch (axis) {
    case Axis::X:
        return {axial, u, v};
    case Axis::Y:
        return {u, axial, v};
    case Axis::Z:
        return {u, v, axial};
    }
    return {u, axial, v};
}
} // namespace

// The first collider gets 1. The atomic increment keeps numbers distinct even when colliders are
// made on several threads.
Collider::Collider() : order_(++colliderCounter) {}

// The nearest active body wins, starting with the collider's own object. A disabled one is passed
// over and the search goes on upwards, so the answer can change whenever bodies are toggled or
// objects reparented.
Rigidbody* Collider::attachedRigidbody() const {
    for (const Transform* t = &transform(); t; t = t->parent())
        if (Rigidbody* rb = t->gameObject().getComponent<Rigidbody>())
            if (rb->isActiveAndEnabled())
                return rb;
    return nullptr;
}

void Collider::appendTriangles(std::vector<glm::vec3>& vertices,
                               std::vector<std::uint32_t>& indices) const {
    appendShapeTriangles(shape(), transform().localToWorldMatrix(), vertices, indices);
}

template class Listed<Collider, PhysicsWorld>;

void Collider::onEnable() {
    prepare();
    join();
}

void Collider::onDisable() {
    leave();
}

void appendShapeTriangles(const ColliderShape& s, const glm::mat4& localToWorld,
                          std::vector<glm::vec3>& vertices, std::vector<std::uint32_t>& indices,
                          int segments) {
    // Fewer than four would leave round shapes too flat or without volume.
    segments = std::max(segments, 4);
    TriangleSink out{vertices, indices, localToWorld, s.center};
    const glm::vec3 c = s.center;
    const float pi = glm::pi<float>();
    switch (s.kind) {
    case ColliderShape::Kind::Box: {
        glm::vec3 h = s.size * 0.5f;
        // Takes signs, not distances: each of ±1 picks a side of the box.
        auto p = [&](float x, float y, float z) {
            return c + glm::vec3(x * h.x, y * h.y, z * h.z);
        };
        out.quad(p(-1, 1, -1), p(-1, 1, 1), p(1, 1, 1), p(1, 1, -1));     // top
        out.quad(p(-1, -1, -1), p(1, -1, -1), p(1, -1, 1), p(-1, -1, 1)); // bottom
        out.quad(p(-1, -1, 1), p(1, -1, 1), p(1, 1, 1), p(-1, 1, 1));     // +Z
        out.quad(p(-1, -1, -1), p(-1, 1, -1), p(1, 1, -1), p(1, -1, -1)); // -Z
        out.quad(p(1, -1, -1), p(1, 1, -1), p(1, 1, 1), p(1, -1, 1));     // +X
        out.quad(p(-1, -1, -1), p(-1, -1, 1), p(-1, 1, 1), p(-1, 1, -1)); // -X
        break;
    }
    case ColliderShape::Kind::Plane: {
        // size.y plays no part. The sink's centre lies one unit below the plane, which makes the
        // outward vector's y equal to 1; measured from the plane's own centre the dot product
        // would be 0 and decide nothing.
        glm::vec3 h = s.size * 0.5f;
        // Only the upper side: a plane is walked on, never from below. Wound upwards.
        TriangleSink up{vertices, indices, localToWorld, c - glm::vec3(0, 1, 0)};
        up.quad(c + glm::vec3(-h.x, 0, -h.z), c + glm::vec3(-h.x, 0, h.z),
                c + glm::vec3(h.x, 0, h.z), c + glm::vec3(h.x, 0, -h.z));
        break;
    }
    case ColliderShape::Kind::Sphere: {
        // Rings run from pole to pole, half as many as segments: 16 segments give 8 rings of 22.5°
        // each.
        int rings = std::max(segments / 2, 2);
        auto p = [&](int ring, int seg) {
            float theta = pi * float(ring) / float(rings);
            float phi = 2 * pi * float(seg) / float(segments);
            return c + s.radius * glm::vec3(std::sin(theta) * std::cos(phi), std::cos(theta),
                                            std::sin(theta) * std::sin(phi));
        };
        for (int r = 0; r < rings; ++r)
            for (int k = 0; k < segments; ++k) {
                // At either pole all segments meet in one point, so a quad there would include a
                // triangle without area.
                if (r == 0)
                    out.triangle(p(0, k), p(1, k + 1), p(1, k));
                else if (r == rings - 1)
                    out.triangle(p(r, k), p(r, k + 1), p(rings, k));
                else
                    out.quad(p(r, k), p(r, k + 1), p(r + 1, k + 1), p(r + 1, k));
            }
        break;
    }
    case ColliderShape::Kind::Cylinder: {
        // Used as a vector component, so Axis must number X, Y, Z as 0, 1, 2.
        int a = int(s.axis);
        float halfHeight = s.size[a] * 0.5f;
        // The two radii may differ, giving an ellipse. For axis Y and size (1, 2, 3), a is 1: half
        // the height is 1, ru is 1.5 along Z and rv 0.5 along X.
        float ru = s.size[(a + 1) % 3] * 0.5f, rv = s.size[(a + 2) % 3] * 0.5f;
        auto p = [&](float axial, int seg) {
            float phi = 2 * pi * float(seg) / float(segments);
            glm::vec3 q = onAxis(s.axis, axial, 0, 0);
            // Across the axis: the two other axes, in the order X→Y→Z→X.
            q[(a + 1) % 3] = ru * std::cos(phi);
            q[(a + 2) % 3] = rv * std::sin(phi);
            return c + q;
        };
        glm::vec3 top = c + onAxis(s.axis, halfHeight, 0, 0);
        glm::vec3 bottom = c + onAxis(s.axis, -halfHeight, 0, 0);
        for (int k = 0; k < segments; ++k) {
            out.quad(p(-halfHeight, k), p(-halfHeight, k + 1), p(halfHeight, k + 1),
                     p(halfHeight, k));
            out.triangle(top, p(halfHeight, k), p(halfHeight, k + 1));
            out.triangle(bottom, p(-halfHeight, k + 1), p(-halfHeight, k));
        }
        break;
    }
    case ColliderShape::Kind::Cone: {
        int a = int(s.axis);
        float halfHeight = s.size[a] * 0.5f;
        float ru = s.size[(a + 1) % 3] * 0.5f, rv = s.size[(a + 2) % 3] * 0.5f;
        // The centre is halfway between base and tip, so the rim lies half the height below it
        // along the axis. That point is inside the cone, as the sink's outward test needs.
        auto rim = [&](int seg) {
            float phi = 2 * pi * float(seg) / float(segments);
            glm::vec3 q(0);
            q[a] = -halfHeight;
            q[(a + 1) % 3] = ru * std::cos(phi);
            q[(a + 2) % 3] = rv * std::sin(phi);
            return c + q;
        };
        glm::vec3 tip = c + onAxis(s.axis, halfHeight, 0, 0);
        glm::vec3 base = c + onAxis(s.axis, -halfHeight, 0, 0);
        for (int k = 0; k < segments; ++k) {
            out.triangle(tip, rim(k), rim(k + 1));
            out.triangle(base, rim(k + 1), rim(k));
        }
        break;
    }
    case ColliderShape::Kind::Capsule: {
        int a = int(s.axis);
        float r = s.radius;
        // Half the straight part: height 2 and radius 0.5 leave 0.5, with the poles 1 from the
        // centre. A height below twice the radius is clamped to 0, which yields a sphere of the
        // full radius.
        float halfBody = std::max(s.height * 0.5f - r, 0.0f);
        int rings = std::max(segments / 4, 2);
        // sign: which cap; theta: from that cap's pole (0) to the equator (pi / 2).
        auto p = [&](float sign, float theta, int seg) {
            float phi = 2 * pi * float(seg) / float(segments);
            glm::vec3 q(0);
            q[a] = sign * (halfBody + r * std::cos(theta));
            q[(a + 1) % 3] = r * std::sin(theta) * std::cos(phi);
            q[(a + 2) % 3] = r * std::sin(theta) * std::sin(phi);
            return c + q;
        };
        for (int k = 0; k < segments; ++k) {
            // Without a straight part both equators coincide and the side would be quads without
            // area.
            if (halfBody > 0)
                out.quad(p(-1, pi / 2, k), p(-1, pi / 2, k + 1), p(1, pi / 2, k + 1),
                         p(1, pi / 2, k));
            for (float sign : {1.0f, -1.0f})
                for (int ring = 0; ring < rings; ++ring) {
                    float t0 = (pi / 2) * float(ring) / float(rings);
                    float t1 = (pi / 2) * float(ring + 1) / float(rings);
                    // Ring 0 starts at the pole, where one triangle per segment suffices. Both
                    // caps pass their corners in the same order though they mirror each other; the
                    // sink turns those that would face inwards.
                    if (ring == 0)
                        out.triangle(p(sign, t0, k), p(sign, t1, k), p(sign, t1, k + 1));
                    else
                        out.quad(p(sign, t0, k), p(sign, t1, k), p(sign, t1, k + 1),
                                 p(sign, t0, k + 1));
                }
        }
        break;
    }
    }
}

} // namespace engine
