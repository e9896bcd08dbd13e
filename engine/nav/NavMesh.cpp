// Baking (Recast: voxelise, filter, regions, contours, polygons, height detail; then
// Detour's mesh data) and the queries on the baked mesh.
#include "engine/nav/NavMesh.hpp"

#include "engine/nav/detail/NavMeshImpl.hpp"

#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <span>

namespace engine {

namespace {

// Frees Recast's intermediate products whatever way the bake leaves.
template <class T, void (*Free)(T*)> struct Owned {
    T* p;
    explicit Owned(T* ptr) : p(ptr) {}
    ~Owned() { Free(p); }
    // A copy would free the same product twice.
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    T* operator->() const { return p; }
    T& operator*() const { return *p; }
    explicit operator bool() const { return p != nullptr; }
};

// bake() sets this bit on the walkable polygons and fromData() makes the query filter demand it,
// so the two must agree: a polygon whose flags are 0 is passed over by every query.
constexpr unsigned short walkableFlag = 1;

// The highest walkable source triangle under a point, within a reach below it.
class SurfaceFinder {
public:
    // Takes flat x, y, z vertices, three indices per triangle and one area per triangle. The
    // corners are copied, so the finder doesn't depend on the arrays afterwards.
    SurfaceFinder(const float* verts, std::span<const int> tris,
                  std::span<const unsigned char> areas) {
        for (std::size_t t = 0; t < areas.size(); ++t) {
            if (areas[t] != RC_WALKABLE_AREA)
                continue;
            Tri tri;
            for (int k = 0; k < 3; ++k) {
                const float* v = &verts[std::size_t(tris[t * 3 + std::size_t(k)]) * 3];
                tri.v[k] = glm::vec3(v[0], v[1], v[2]);
            }
            const glm::vec3 ab = tri.v[1] - tri.v[0], ac = tri.v[2] - tri.v[0];
            tri.area = ab.x * ac.z - ab.z * ac.x; // twice the signed area seen from above
            // An upright triangle covers nothing seen from above, and below() divides by this
            // area.
            if (std::abs(tri.area) < 1e-9f)
                continue;
            // The box lets below() reject most far triangles by comparisons alone, as it goes
            // through the whole list for each vertex.
            tri.lo = glm::min(glm::min(tri.v[0], tri.v[1]), tri.v[2]);
            tri.hi = glm::max(glm::max(tri.v[0], tri.v[1]), tri.v[2]);
            tris_.push_back(tri);
        }
    }

    // The surface's height under `p`, from p.y − reach up to p.y, if one is there.
    [[nodiscard]] std::optional<float> below(glm::vec3 p, float reach) const {
        constexpr float edge = 1e-4f; // mesh vertices on a triangle's edge count as on it
        constexpr float slack = 1e-3f;
        std::optional<float> best;
        for (const Tri& t : tris_) {
            if (p.x < t.lo.x - edge || p.x > t.hi.x + edge || p.z < t.lo.z - edge ||
                p.z > t.hi.z + edge || p.y < t.lo.y - slack || p.y - reach > t.hi.y + slack)
                continue;
            // The weight of the corner opposite edge a-b. Dividing by the signed area makes it
            // positive inside for either winding. For corners at x, z (0, 0), (4, 0), (0, 4) the
            // area is 16, and the point (1, 1) gets the weights 0.5, 0.25 and 0.25.
            auto cross = [&](glm::vec3 a, glm::vec3 b) {
                return ((b.x - a.x) * (p.z - a.z) - (b.z - a.z) * (p.x - a.x)) / t.area;
            };
            const float w0 = cross(t.v[1], t.v[2]), w1 = cross(t.v[2], t.v[0]),
                        w2 = cross(t.v[0], t.v[1]);
            if (w0 < -edge || w1 < -edge || w2 < -edge)
                continue;
            // The corner heights blended by the weights give the plane's height at p.
            const float h = (w0 * t.v[0].y + w1 * t.v[1].y + w2 * t.v[2].y) / (w0 + w1 + w2);
            // The highest hit wins, so a vertex on an upper floor isn't dropped to the one beneath
            // it. The slack lets a result lie slightly above p, which is why the caller compares
            // once more before it moves a vertex.
            if (h <= p.y + slack && h >= p.y - reach - slack && (!best || h > *best))
                best = h;
        }
        return best;
    }

private:
    struct Tri {
        glm::vec3 v[3];
        glm::vec3 lo, hi;
        float area = 0;
    };
    std::vector<Tri> tris_;
};

// Recast's heights are the tops of the voxels a surface falls in, so the baked mesh lies
// above the floor it was baked from (a whole cell height on a flat floor that falls on a
// voxel boundary, more on slopes), and an agent walking it hovers clear of what it
// crosses. Each vertex of Detour's tile data (laid out as dtNavMesh::addTile reads it) is
// put back on the walkable surface at most `reach` below it; the bounding volumes reach
// down by as much.
void settleOnSurfaces(unsigned char* data, int size, const SurfaceFinder& surfaces, float reach) {
    auto* header = reinterpret_cast<dtMeshHeader*>(data);
    // The size is tested first, so the magic number is read only when the buffer can hold a
    // header.
    if (std::size_t(size) < sizeof(dtMeshHeader) || header->magic != DT_NAVMESH_MAGIC)
        return;
    std::size_t at = std::size_t(dtAlign4(sizeof(dtMeshHeader)));
    // Returns the start of the next section and steps over it, rounded up to 4 bytes. Sections
    // must be taken in the order they are stored, including those nobody reads here, or every
    // later pointer is off.
    auto take = [&](std::size_t bytes) {
        unsigned char* p = data + at;
        at += std::size_t(dtAlign4(int(bytes)));
        return p;
    };
    auto* verts =
        reinterpret_cast<float*>(take(sizeof(float) * 3 * std::size_t(header->vertCount)));
    take(sizeof(dtPoly) * std::size_t(header->polyCount));
    take(sizeof(dtLink) * std::size_t(header->maxLinkCount));
    take(sizeof(dtPolyDetail) * std::size_t(header->detailMeshCount));
    auto* detailVerts =
        reinterpret_cast<float*>(take(sizeof(float) * 3 * std::size_t(header->detailVertCount)));
    take(4 * std::size_t(header->detailTriCount));
    auto* nodes =
        reinterpret_cast<dtBVNode*>(take(sizeof(dtBVNode) * std::size_t(header->bvNodeCount)));
    // Up to here only pointers were worked out. Nothing is written unless all the sections taken
    // fit in the data.
    if (at > std::size_t(size))
        return;
    auto settle = [&](float* v, int count) {
        for (int i = 0; i < count; ++i) {
            float* p = &v[std::size_t(i) * 3];
            // Vertices only ever go down; one with no walkable surface within reach keeps its
            // baked height.
            if (auto h = surfaces.below({p[0], p[1], p[2]}, reach); h && *h < p[1])
                p[1] = *h;
        }
    };
    settle(verts, header->vertCount);
    settle(detailVerts, header->detailVertCount);
    // World units into the tree's quantised units, rounded up so that no box ends above its
    // lowered vertices. A reach of 0.5 with a factor of 5 gives 2.5, so 3 units.
    const auto down = static_cast<unsigned short>(std::ceil(reach * header->bvQuantFactor));
    for (int i = 0; i < header->bvNodeCount; ++i) {
        unsigned short& lo = nodes[i].bmin[1];
        // Leaves and inner nodes alike. With down at 3, a floor of 10 becomes 7 and one of 2
        // becomes 0; a plain unsigned subtraction would wrap round to a huge height and lose the
        // polygon in searches.
        lo = lo > down ? static_cast<unsigned short>(lo - down) : 0;
    }
}

} // namespace

// The query goes first because it refers to the mesh. Detour's free functions accept null, so an
// Impl that fromData() gave up on half way is released here as well.
NavMesh::Impl::~Impl() {
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(mesh);
}

// Returns 0 both when the search fails and when no polygon that passes the filter lies in the box,
// so callers must test the result before they use `point`.
dtPolyRef NavMesh::Impl::nearest(glm::vec3 p, glm::vec3 halfExtents, glm::vec3& point) const {
    dtPolyRef ref = 0;
    if (dtStatusFailed(query->findNearestPoly(raw(p), raw(halfExtents), &filter, &ref, raw(point))))
        return 0;
    return ref;
}

// Pulls a corridor of polygons tight into its corners and sums the distances between them. Corners
// (0, 0, 0), (3, 0, 4) and (3, 0, 10) give a length of 5 + 6 = 11. An empty corridor gives no
// corners and length 0, with `complete` passed on as given.
NavPath NavMesh::Impl::straighten(glm::vec3 start, glm::vec3 end, const dtPolyRef* polys, int count,
                                  bool complete) const {
    NavPath out;
    out.complete = complete;
    if (count <= 0)
        return out;
    float corners[maxPathPolygons * 3]; // asked for often (remaining distances): no heap
    int n = 0;
    // The same limit bounds polygons and corners; a path with more corners ends where the buffer
    // is full.
    query->findStraightPath(raw(start), raw(end), polys, count, corners, nullptr, nullptr, &n,
                            maxPathPolygons);
    out.corners.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        glm::vec3 c(corners[std::size_t(i) * 3], corners[std::size_t(i) * 3 + 1],
                    corners[std::size_t(i) * 3 + 2]);
        if (!out.corners.empty())
            out.length += glm::distance(out.corners.back(), c);
        out.corners.push_back(c);
    }
    return out;
}

// The length alone, for callers that don't need the corners: nothing is put on the heap. It
// measures from `start`, so a first corner equal to it adds 0.
float NavMesh::Impl::straightLength(glm::vec3 start, glm::vec3 end, const dtPolyRef* polys,
                                    int count) const {
    // Without a corridor the straight line is the best estimate.
    if (count <= 0)
        return glm::distance(start, end);
    constexpr int maxCorners = 64;
    float corners[maxCorners * 3];
    float length = 0;
    glm::vec3 from = start;
    // A long corridor in pieces: findStraightPath stops when its buffer is full.
    int n = 0;
    query->findStraightPath(raw(start), raw(end), polys, count, corners, nullptr, nullptr, &n,
                            maxCorners);
    for (int i = 0; i < n; ++i) {
        glm::vec3 c(corners[i * 3], corners[i * 3 + 1], corners[i * 3 + 2]);
        length += glm::distance(from, c);
        from = c;
    }
    // A full buffer may mean that corners were left out, which makes the result a lower estimate.
    // If the 64th corner is already the end, this adds 0.
    if (n == maxCorners)
        length += glm::distance(from, end); // the rest, as the crow flies
    return length;
}

// Leaves the mesh and query unset; fromData() fills them in before it hands the object out.
NavMesh::NavMesh(Key) : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is a complete type, as unique_ptr needs to delete it.
NavMesh::~NavMesh() = default;

int NavMesh::polygonCount() const {
    const dtNavMesh* m = impl_->mesh;
    int n = 0;
    // getMaxTiles() counts slots, not loaded tiles; an unused slot has no header.
    for (int i = 0; i < m->getMaxTiles(); ++i)
        if (const dtMeshTile* t = m->getTile(i); t && t->header)
            n += t->header->polyCount;
    return n;
}

std::optional<glm::vec3> NavMesh::nearestPoint(glm::vec3 p, glm::vec3 halfExtents) const {
    glm::vec3 q;
    if (!impl_->nearest(p, halfExtents, q))
        return std::nullopt;
    return q;
}

// Searches at least 1 unit to each side and one agent height up and down. A radius of 0.3 gives
// 0.6, raised to 1; a radius of 0.8 gives 1.6.
std::optional<glm::vec3> NavMesh::nearestPoint(glm::vec3 p) const {
    float across = std::max(2 * settings_.agentRadius, 1.0f);
    return nearestPoint(p, {across, settings_.agentHeight, across});
}

// Moves both ends onto the mesh, searches for a corridor of polygons between them and straightens
// it. The result is an empty path if either end has no mesh nearby.
NavPath NavMesh::findPath(glm::vec3 from, glm::vec3 to) const {
    float across = std::max(2 * settings_.agentRadius, 1.0f);
    glm::vec3 ext(across, settings_.agentHeight, across);
    glm::vec3 a, b;
    dtPolyRef ra = impl_->nearest(from, ext, a);
    dtPolyRef rb = impl_->nearest(to, ext, b);
    if (!ra || !rb)
        return {};
    std::vector<dtPolyRef> polys(Impl::maxPathPolygons);
    int n = 0;
    impl_->query->findPath(ra, rb, raw(a), raw(b), &impl_->filter, polys.data(), &n,
                           Impl::maxPathPolygons);
    if (n == 0)
        return {};
    // When the goal can't be reached, or the buffer fills up first, Detour gives a corridor
    // towards the goal that ends in some other polygon.
    bool complete = polys[std::size_t(n - 1)] == rb;
    // The end has to lie in the corridor's last polygon, so it becomes the point there that is
    // closest to the goal. The caller still gets a path to walk, marked as not complete.
    if (!complete)
        impl_->query->closestPointOnPoly(polys[std::size_t(n - 1)], raw(to), raw(b), nullptr);
    return impl_->straighten(a, b, polys.data(), n, complete);
}

// Adds to what the vectors already hold: indices are counted from the current vertex count.
// Triangles share no vertices, so each adds three of both.
void NavMesh::appendTriangles(std::vector<glm::vec3>& vertices,
                              std::vector<std::uint32_t>& indices) const {
    const dtNavMesh* m = impl_->mesh;
    for (int ti = 0; ti < m->getMaxTiles(); ++ti) {
        const dtMeshTile* tile = m->getTile(ti);
        if (!tile || !tile->header)
            continue;
        for (int i = 0; i < tile->header->polyCount; ++i) {
            const dtPoly& poly = tile->polys[i];
            // Only ground polygons have a detail mesh; off-mesh connections come without one.
            if (poly.getType() != DT_POLYTYPE_GROUND)
                continue;
            const dtPolyDetail& pd = tile->detailMeshes[i];
            for (int j = 0; j < pd.triCount; ++j) {
                // Four bytes per triangle: three corner indices and a byte of edge flags.
                const unsigned char* t = &tile->detailTris[(pd.triBase + unsigned(j)) * 4];
                for (int k = 0; k < 3; ++k) {
                    // Indices below vertCount name the polygon's own corners, the rest its extra
                    // height vertices. In a polygon of 4 corners, index 5 is the detail vertex
                    // vertBase + 1.
                    const float* v =
                        t[k] < poly.vertCount
                            ? &tile->verts[poly.verts[t[k]] * 3]
                            : &tile->detailVerts[(pd.vertBase + t[k] - poly.vertCount) * 3];
                    vertices.emplace_back(v[0], v[1], v[2]);
                    indices.push_back(std::uint32_t(vertices.size() - 1));
                }
            }
        }
    }
}

// Each stage takes the product of the one before, so their order is fixed. A failed stage returns
// with `error` set and no mesh, and the Owned holders free what was built so far.
NavMeshBake NavMesh::bake(std::span<const glm::vec3> vertices,
                          std::span<const std::uint32_t> indices, const NavMeshSettings& s) {
    NavMeshBake out;
    if (vertices.empty() || indices.size() < 3) {
        out.error = "no walkable geometry";
        return out;
    }
    const int nv = int(vertices.size());
    const int nt = int(indices.size() / 3);
    const float* verts = &vertices[0].x;
    // Recast wants signed indices. An incomplete triangle at the end is dropped: 10 indices make 3
    // triangles, and 9 are kept.
    std::vector<int> tris(indices.begin(), indices.begin() + std::ptrdiff_t(nt) * 3);

    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    // World sizes into voxels, rounded against the agent so that the mesh never promises more room
    // than there is: height and radius up, climb down. With 0.25 high cells a height of 1.8 is
    // 7.2, so 8, and a climb of 0.4 is 1.6, so 1. Recast needs a height of at least 3.
    cfg.walkableHeight = std::max(3, int(std::ceil(s.agentHeight / cfg.ch)));
    cfg.walkableClimb = int(std::floor(s.agentMaxClimb / cfg.ch));
    cfg.walkableRadius = int(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = int(s.maxEdgeLength / cfg.cs);
    cfg.maxSimplificationError = s.maxEdgeError;
    // Areas are counted in cells: 2 square units at a cell size of 0.5 are 2 / 0.25 = 8 cells.
    cfg.minRegionArea = int(s.minRegionArea / (cfg.cs * cfg.cs));
    cfg.mergeRegionArea = int(s.mergeRegionArea / (cfg.cs * cfg.cs));
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    // The setting is in cells: 6 at a cell size of 0.5 samples every 3 units. Below 0.9 it becomes
    // 0, which turns the sampling off.
    cfg.detailSampleDist = s.detailSampleDistance < 0.9f ? 0 : cfg.cs * s.detailSampleDistance;
    cfg.detailSampleMaxError = cfg.ch * s.detailMaxError;
    rcCalcBounds(verts, nv, cfg.bmin, cfg.bmax);
    cfg.bmax[1] += s.agentHeight; // room above the highest floor
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    if (cfg.width <= 0 || cfg.height <= 0) {
        out.error = "the walkable geometry has no extent";
        return out;
    }
    // Polygon vertices are stored as 16-bit cell coordinates, which a wider grid would overflow.
    if (cfg.width > 0xffff || cfg.height > 0xffff) {
        out.error = "the walkable geometry is too large for the cell size";
        return out;
    }

    rcContext ctx(false);
    Owned<rcHeightfield, rcFreeHeightField> solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax,
                                       cfg.cs, cfg.ch)) {
        out.error = "out of memory for the height field";
        return out;
    }
    // Every triangle starts as not walkable, and the marking raises those that are flat enough.
    // The steep ones are still rasterised, since they block the way. The array is used again at
    // the end to settle the mesh.
    std::vector<unsigned char> areas(std::size_t(nt), 0);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts, nv, tris.data(), nt, areas.data());
    if (!rcRasterizeTriangles(&ctx, verts, nv, tris.data(), areas.data(), nt, *solid,
                              cfg.walkableClimb)) {
        out.error = "could not rasterise the walkable geometry";
        return out;
    }
    // This filter comes first because it makes low steps walkable, while the two after it only
    // take walkable spans away. Run later, it could bring back ledges and low gaps they had
    // removed.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    Owned<rcCompactHeightfield, rcFreeCompactHeightfield> chf(rcAllocCompactHeightfield());
    if (!chf ||
        !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf)) {
        out.error = "could not build the compact height field";
        return out;
    }
    // Shrinks the walkable area by the agent's radius before regions are formed, so queries can
    // treat the agent as a point and it still clears the walls. The regions are grown from the
    // distance field, which must exist by then. The border is 0 because the whole mesh is a single
    // tile.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf) || !rcBuildDistanceField(&ctx, *chf) ||
        !rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) {
        out.error = "could not build walkable regions";
        return out;
    }
    Owned<rcContourSet, rcFreeContourSet> cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) {
        out.error = "could not trace region outlines";
        return out;
    }
    Owned<rcPolyMesh, rcFreePolyMesh> pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) {
        out.error = "could not build polygons";
        return out;
    }
    // Geometry that is too steep, too low or too narrow gets through the earlier stages and shows
    // up only here, as zero polygons.
    if (pmesh->npolys == 0) {
        out.error = "no area is walkable for an agent of this size";
        return out;
    }
    Owned<rcPolyMeshDetail, rcFreePolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
    if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist,
                                         cfg.detailSampleMaxError, *dmesh)) {
        out.error = "could not build the height detail";
        return out;
    }
    // Detour refuses this many vertices as well, but its failure would only give the general
    // message further down.
    if (pmesh->nverts >= 0xffff) {
        out.error = "too many polygon vertices for one mesh";
        return out;
    }
    for (int i = 0; i < pmesh->npolys; ++i) {
        // The flag has to be read from the area before the next line overwrites it.
        pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? walkableFlag : 0;
        pmesh->areas[i] = 0;
    }

    // Only borrows the arrays of pmesh and dmesh, which must live until the data is created.
    // Vertices stay in voxel units, with cs and ch to scale them, while the agent's sizes are in
    // world units.
    dtNavMeshCreateParams params{};
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = pmesh->flags;
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentMaxClimb;
    std::copy(pmesh->bmin, pmesh->bmin + 3, params.bmin);
    std::copy(pmesh->bmax, pmesh->bmax + 3, params.bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    // Nearest-polygon searches go through this tree; its boxes are lowered along with the vertices
    // below.
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int dataSize = 0;
    if (!dtCreateNavMeshData(&params, &data, &dataSize)) {
        out.error = "could not build the navigation mesh data";
        return out;
    }
    // A voxel's top is the highest the surface gets over its cell, up to a cell height
    // above it; a vertex at a corner of cells on a slope may lie that much higher again
    // over the surface under it, for the neighbouring cells its height was taken from.
    const float overshoot =
        cfg.ch + 2 * cfg.cs * std::tan(glm::radians(std::clamp(s.agentMaxSlope, 0.0f, 60.0f)));
    // Has to wait for Detour's data: there heights are floats, while the polygon mesh holds whole
    // cell heights only.
    settleOnSurfaces(data, dataSize, SurfaceFinder(verts, tris, areas), overshoot);

    // Copied out because the buffer belongs to Detour's allocator and must go back through dtFree.
    std::vector<unsigned char> bytes(data, data + dataSize);
    dtFree(data);
    return fromData(std::move(bytes), s, glm::vec3(pmesh->bmin[0], pmesh->bmin[1], pmesh->bmin[2]),
                    glm::vec3(pmesh->bmax[0], pmesh->bmax[1], pmesh->bmax[2]));
}

// The last step of both bake() and load(). An early return destroys the half-built mesh, and
// Impl's destructor frees the parts it has.
NavMeshBake NavMesh::fromData(std::vector<unsigned char> bytes, const NavMeshSettings& s,
                              glm::vec3 boundsMin, glm::vec3 boundsMax) {
    NavMeshBake out;
    auto mesh = std::make_unique<NavMesh>(Key{});
    Impl& impl = *mesh->impl_;
    impl.mesh = dtAllocNavMesh();
    // Detour frees the tile data itself, so it gets a copy of its own allocator's.
    auto* data = static_cast<unsigned char*>(dtAlloc(int(bytes.size()), DT_ALLOC_PERM));
    if (!impl.mesh || !data) {
        dtFree(data);
        out.error = "out of memory for the navigation mesh";
        return out;
    }
    std::copy(bytes.begin(), bytes.end(), data);
    // The flag hands the buffer to the mesh only if init succeeds; after a failure it is still
    // ours to free.
    if (dtStatusFailed(impl.mesh->init(data, int(bytes.size()), DT_TILE_FREE_DATA))) {
        dtFree(data);
        out.error = "could not set up the navigation mesh";
        return out;
    }
    impl.query = dtAllocNavMeshQuery();
    // 4096 is the number of nodes a search may hold. One that runs out of them ends with a partial
    // path.
    if (!impl.query || dtStatusFailed(impl.query->init(impl.mesh, 4096))) {
        out.error = "could not set up navigation queries";
        return out;
    }
    impl.filter.setIncludeFlags(walkableFlag);
    impl.filter.setExcludeFlags(0);
    // The bytes are kept for save(). They are moved only now, after the last use of `bytes` above.
    mesh->data_ = std::move(bytes);
    mesh->settings_ = s;
    mesh->boundsMin_ = boundsMin;
    mesh->boundsMax_ = boundsMax;
    out.mesh = std::move(mesh);
    return out;
}

// ---------------------------------------------------------------- the cache file

namespace {

// The file: a header, then Detour's mesh data. It is read back only on this machine, in
// its own byte order; the checksum keeps a damaged file from reaching Detour.
// Version 2: heights settled onto the floors (version 1 files hover above them).
constexpr char fileMagic[8] = {'F', 'T', 'N', 'A', 'V', 'M', '0', '2'};
// Written and read as raw memory. The fields add up to 48 bytes with no padding between them; a
// change of layout needs a new fileMagic, or old files would be misread.
struct FileHeader {
    char magic[8];
    std::uint64_t size;     // bytes of mesh data after the header
    std::uint64_t checksum; // of those bytes
    float boundsMin[3], boundsMax[3];
};

// Passing an earlier result as `h` continues that hash, as if the pieces were one run of bytes.
// With n = 0 it returns `h` unchanged.
std::uint64_t fnv1a(const void* bytes, std::size_t n, std::uint64_t h = 0xcbf29ce484222325ull) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < n; ++i)
        h = (h ^ p[i]) * 0x100000001b3ull;
    return h;
}

} // namespace

// Hashes exact bytes, so the same shape with its vertices in another order gets another key.
std::uint64_t NavMesh::geometryKey(std::span<const glm::vec3> vertices,
                                   std::span<const std::uint32_t> indices,
                                   const NavMeshSettings& s) {
    // The file format and Detour's data version are part of what the mesh depends on.
    std::uint64_t h = fnv1a(fileMagic, sizeof fileMagic);
    const int version = DT_NAVMESH_VERSION;
    h = fnv1a(&version, sizeof version, h);
    // Holds each setting that bake() reads. One added there must be added here too, or a mesh
    // baked with its old value would keep the same key.
    const float fields[] = {
        s.agentRadius,   s.agentHeight,  s.agentMaxClimb,        s.agentMaxSlope,
        s.cellSize,      s.cellHeight,   s.minRegionArea,        s.mergeRegionArea,
        s.maxEdgeLength, s.maxEdgeError, s.detailSampleDistance, s.detailMaxError};
    h = fnv1a(fields, sizeof fields, h);
    // The counts fix where the vertices end and the indices begin, so that bytes can't shift from
    // one array to the other under the same key.
    const std::uint64_t counts[] = {vertices.size(), indices.size()};
    h = fnv1a(counts, sizeof counts, h);
    h = fnv1a(vertices.data(), vertices.size_bytes(), h);
    return fnv1a(indices.data(), indices.size_bytes(), h);
}

// Returns an empty string on success, otherwise the reason. The data goes to a temporary file that
// is then renamed, so a reader of `file` never finds it half written.
std::string NavMesh::save(const std::filesystem::path& file) const {
    FileHeader head{};
    std::copy(std::begin(fileMagic), std::end(fileMagic), head.magic);
    head.size = data_.size();
    head.checksum = fnv1a(data_.data(), data_.size());
    for (int i = 0; i < 3; ++i) {
        head.boundsMin[i] = boundsMin_[i];
        head.boundsMax[i] = boundsMax_[i];
    }
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec)
        return "cannot make " + file.parent_path().string() + ": " + ec.message();
    std::filesystem::path part = file;
    // The process id keeps two processes that save the same mesh from writing into one temporary
    // file. It stays in the same directory, as a rename can't cross file systems.
    part += ".part" + std::to_string(::getpid());
    {
        // The block closes the stream before the rename.
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(&head), sizeof head);
        out.write(reinterpret_cast<const char*>(data_.data()), std::streamsize(data_.size()));
        // A stream that failed stays failed, so this one test also covers the opening and both
        // writes.
        if (!out.flush())
            ec = std::make_error_code(std::errc::io_error);
    }
    if (!ec)
        std::filesystem::rename(part, file, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(part, ignored);
        return "cannot write " + file.string() + ": " + ec.message();
    }
    return {};
}

// The settings aren't in the file: the caller passes those the mesh was baked with, and
// nearestPoint() and findPath() size their searches by them.
NavMeshBake NavMesh::load(const std::filesystem::path& file, const NavMeshSettings& settings) {
    NavMeshBake out;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        out.error = "cannot open " + file.string();
        return out;
    }
    FileHeader head{};
    if (!in.read(reinterpret_cast<char*>(&head), sizeof head) ||
        !std::equal(std::begin(fileMagic), std::end(fileMagic), head.magic)) {
        out.error = "not a navigation mesh file";
        return out;
    }
    std::error_code ec;
    const auto fileSize = std::filesystem::file_size(file, ec);
    // Compared before the buffer is allocated, so a damaged size can't ask for a huge one. With
    // 1000 bytes of mesh data the file must be exactly 1048 long.
    if (ec || head.size == 0 || fileSize != sizeof head + head.size) {
        out.error = "the file is cut short or too long";
        return out;
    }
    std::vector<unsigned char> bytes(head.size);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size())) ||
        fnv1a(bytes.data(), bytes.size()) != head.checksum) {
        out.error = "the mesh data is damaged";
        return out;
    }
    // Detour may still refuse the data, for instance when its format version differs; that error
    // is passed on as it is.
    out = fromData(std::move(bytes), settings,
                   {head.boundsMin[0], head.boundsMin[1], head.boundsMin[2]},
                   {head.boundsMax[0], head.boundsMax[1], head.boundsMax[2]});
    return out;
}

} // namespace engine
