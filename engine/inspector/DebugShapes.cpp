/*
 * Draws debugging outlines of colliders, contacts, the navigation mesh and agent paths over the
 * main camera's picture. drawDebugShapes builds one Projector from the camera and hands it to a
 * drawing function per enabled view. Those functions collect world-space geometry through const
 * queries and pass it to line, wireframe or the painter's fills, with Projector turning each point
 * into pixels. Nothing is kept between calls, so the shapes follow the world as it stands at each
 * paint.
 */
#include "engine/inspector/InspectorInternal.hpp"

#include "engine/core/frame/Engine.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/inspector/Inspector.hpp"
#include "engine/nav/NavMesh.hpp"
#include "engine/nav/NavMeshAgent.hpp"
#include "engine/nav/NavigationSystem.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Painter.hpp"
#include "engine/render/RenderSystem.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace engine {

namespace {

constexpr glm::vec4 solidColor{0.3f, 1.0f, 0.4f, 0.9f};
constexpr glm::vec4 triggerColor{1.0f, 0.6f, 0.1f, 0.9f};
constexpr glm::vec4 contactColor{1.0f, 0.2f, 0.2f, 1.0f};
constexpr glm::vec4 navFill{0.2f, 0.5f, 1.0f, 0.15f};
constexpr glm::vec4 navEdge{0.4f, 0.7f, 1.0f, 0.8f};
constexpr glm::vec4 pathColor{1.0f, 0.95f, 0.2f, 1.0f};

// World to screen pixels through one camera, cutting lines at the near plane so a
// segment reaching behind the camera is not flung across the picture.
class Projector {
public:
    explicit Projector(const Camera& camera)
        : clip_(camera.projectionMatrix() * camera.viewMatrix()), rect_(camera.pixelRect()) {}

    // Returns false, leaving pa and pb unwritten, when both ends lie behind the near limit;
    // otherwise both receive pixel positions. Only that limit is clipped, so the results may fall
    // outside the viewport.
    bool segment(glm::vec3 a, glm::vec3 b, glm::vec2& pa, glm::vec2& pb) const {
        glm::vec4 ca = clip_ * glm::vec4(a, 1), cb = clip_ * glm::vec4(b, 1);
        constexpr float nearW = 1e-3f;
        if (ca.w < nearW && cb.w < nearW)
            return false;
        // At most one end is behind here, so the divisor is positive. With w of -1 and 3 the
        // factor is 1.001 / 4 = 0.25025, which moves the end to w = 0.001. The cut has to happen
        // in clip space, before the divide by w, because a w of zero or less would give a
        // meaningless pixel.
        if (ca.w < nearW)
            ca = glm::mix(ca, cb, (nearW - ca.w) / (cb.w - ca.w));
        else if (cb.w < nearW)
            cb = glm::mix(cb, ca, (nearW - cb.w) / (ca.w - cb.w));
        pa = toPixels(ca);
        pb = toPixels(cb);
        return true;
    }
    // A point in front of the camera, or false.
    bool point(glm::vec3 p, glm::vec2& out) const {
        glm::vec4 c = clip_ * glm::vec4(p, 1);
        if (c.w <= 1e-3f)
            return false;
        out = toPixels(c);
        return true;
    }

private:
    glm::vec2 toPixels(glm::vec4 c) const {
        // Maps -1..1 onto the viewport: in a rectangle at (0, 0) of 800 by 600, (0, 0) lands on
        // (400, 300) and (-1, -1) on (0, 0). Callers must pass a positive w.
        glm::vec2 ndc = glm::vec2(c) / c.w;
        return glm::vec2(rect_.x, rect_.y) + (ndc * 0.5f + 0.5f) * glm::vec2(rect_.z, rect_.w);
    }
    glm::mat4 clip_;
    glm::vec4 rect_; // the camera's viewport in pixels
};

void line(Painter& p, const Projector& proj, glm::vec3 a, glm::vec3 b, glm::vec4 color,
          float thickness = 1.5f) {
    std::array<glm::vec2, 2> s;
    if (proj.segment(a, b, s[0], s[1]))
        p.strokePolyline(s, color, thickness, false);
}

void wireframe(Painter& p, const Projector& proj, const std::vector<glm::vec3>& v,
               const std::vector<std::uint32_t>& idx, glm::vec4 color) {
    // Three indices make a triangle; one or two left over at the end are ignored. An edge shared
    // by two triangles is drawn twice.
    for (std::size_t i = 0; i + 2 < idx.size(); i += 3) {
        glm::vec3 a = v[idx[i]], b = v[idx[i + 1]], c = v[idx[i + 2]];
        line(p, proj, a, b, color, 1);
        line(p, proj, b, c, color, 1);
        line(p, proj, c, a, color, 1);
    }
}

// Every enabled T on an active object, found in the component lists (getComponent would
// fill its lookup caches).
template <class T, class F> void forEachEnabled(Engine& engine, F&& visit) {
    // The dynamic_cast also matches derived classes, so asking for Collider visits every kind of
    // collider.
    engine.forEachObject([&](GameObject& o) {
        if (!o.activeInHierarchy())
            return;
        for (const auto& c : o.components())
            if (auto* t = dynamic_cast<const T*>(c.get()); t && t->isActiveAndEnabled())
                visit(*t);
    });
}

void drawColliders(Engine& engine, Painter& p, const Projector& proj) {
    // The buffers live outside the visitor and are cleared per collider, so their storage is
    // reused.
    std::vector<glm::vec3> v;
    std::vector<std::uint32_t> idx;
    forEachEnabled<Collider>(engine, [&](const Collider& col) {
        v.clear();
        idx.clear();
        col.appendTriangles(v, idx);
        wireframe(p, proj, v, idx, col.isTrigger ? triggerColor : solidColor);
    });
}

void drawContacts(Painter& p, const Projector& proj) {
    const PhysicsWorld* world = PhysicsWorld::current();
    if (!world)
        return;
    for (const ContactPoint& c : world->contactPoints()) {
        glm::vec2 at;
        if (proj.point(c.point, at))
            p.fillCircle(at, 4, contactColor);
        // The normal is drawn half a world unit long. It goes through the clipping path, so part
        // of it can still show when the contact point itself is behind the camera.
        line(p, proj, c.point, c.point + c.normal * 0.5f, contactColor, 2);
    }
}

void drawNavMesh(Painter& p, const Projector& proj) {
    const NavigationSystem* nav = NavigationSystem::current();
    const NavMesh* mesh = nav ? nav->navMesh() : nullptr;
    if (!mesh)
        return;
    std::vector<glm::vec3> v;
    std::vector<std::uint32_t> idx;
    mesh->appendTriangles(v, idx);
    // Lifted a little so the mesh is not hidden in the floor it lies on.
    for (glm::vec3& x : v)
        x.y += 0.05f;
    for (std::size_t i = 0; i + 2 < idx.size(); i += 3) {
        std::array<glm::vec2, 3> t;
        // Fills are not clipped: a triangle with a corner behind the camera gets no fill, while
        // its edges are still drawn below, cut at the near limit.
        if (proj.point(v[idx[i]], t[0]) && proj.point(v[idx[i + 1]], t[1]) &&
            proj.point(v[idx[i + 2]], t[2]))
            p.fillPolygon(t, navFill, false);
    }
    wireframe(p, proj, v, idx, navEdge);
}

void drawAgentPaths(Engine& engine, Painter& p, const Projector& proj) {
    const NavigationSystem* nav = NavigationSystem::current();
    if (!nav)
        return;
    forEachEnabled<NavMeshAgent>(engine, [&](const NavMeshAgent& agent) {
        std::vector<glm::vec3> corners = nav->agentPath(agent);
        // Writing i + 1 < size() keeps an empty path from wrapping the unsigned size below zero. A
        // path of n corners gives n - 1 lines.
        for (std::size_t i = 0; i + 1 < corners.size(); ++i)
            line(p, proj, corners[i] + glm::vec3(0, 0.1f, 0),
                 corners[i + 1] + glm::vec3(0, 0.1f, 0), pathColor, 2.5f);
        glm::vec2 end;
        if (!corners.empty() && proj.point(corners.back(), end))
            p.fillCircle(end, 5, pathColor);
    });
}

} // namespace

void drawDebugShapes(Engine& engine, Painter& painter, const DebugViews& views) {
    if (!views.colliders && !views.contacts && !views.navMesh && !views.agentPaths)
        return;
    const RenderSystem* render = engine.subsystem<RenderSystem>();
    const Camera* camera = render ? render->mainCamera() : nullptr;
    if (!camera)
        return;
    Projector proj(*camera);
    if (views.navMesh)
        drawNavMesh(painter, proj);
    if (views.colliders)
        drawColliders(engine, painter, proj);
    if (views.agentPaths)
        drawAgentPaths(engine, painter, proj);
    if (views.contacts)
        drawContacts(painter, proj);
}

} // namespace engine
