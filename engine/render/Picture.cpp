// The built-in pictures. Icons are drawn from signed distances (negative inside) in a
// square from -1 to 1 with y up, so their edges are smooth at any size; patterns are
// periodic over their tile so they repeat without seams.
#include "engine/render/Picture.hpp"

#include <glm/glm.hpp>
#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <thread>

namespace engine {

namespace {

using glm::vec2;
using glm::vec4;
constexpr float pi = glm::pi<float>();

// --- signed distances ---
float circle(vec2 p, vec2 c, float r) {
    return glm::length(p - c) - r;
}
// The rounding is taken off the half extents and given back at the end, so a rounded box still
// ends at half. With half 0.46 and round 0.06 the straight core ends at 0.40 and the edge stays at
// 0.46.
float box(vec2 p, vec2 c, vec2 half, float round = 0) {
    vec2 d = glm::abs(p - c) - half + vec2(round);
    // At most one of the first two terms is non-zero: the length counts outside the core, the min
    // gives the negative depth inside it.
    return glm::length(glm::max(d, vec2(0))) + std::min(std::max(d.x, d.y), 0.0f) - round;
}
// A line from a to b with round ends; w is half its thickness. The ends must differ, as the
// squared length between them is a divisor.
float segment(vec2 p, vec2 a, vec2 b, float w) {
    vec2 pa = p - a, ba = b - a;
    // h is how far along the line the nearest point lies. Clamped to 0..1, it stops at the ends,
    // which is what rounds them.
    float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
    return glm::length(pa - ba * h) - w;
}
// Made for every pixel of a picture: the corners are read in place, never copied.
float polygon(vec2 p, std::span<const vec2> v) {
    // d holds a squared distance throughout, so only one square root is taken, at the end. At
    // least one corner is needed.
    float d = glm::dot(p - v[0], p - v[0]);
    float s = 1;
    // j trails i by one and starts at the last corner, so the edge that closes the outline is
    // measured too.
    for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        vec2 e = v[j] - v[i], w = p - v[i];
        vec2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
        d = std::min(d, glm::dot(b, b));
        // Each edge that crosses the height of p to its right flips the sign, so an odd count
        // means inside, whichever way round the corners run and for hollow outlines such as the
        // star. An edge counts its lower end but not its upper one, so a corner shared by two
        // edges is not counted twice.
        bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3))
            s = -s;
    }
    return s * std::sqrt(d);
}
// Lets callers write the corners in braces. The list lives until the caller's whole expression is
// done, so the span into it stays valid for the call.
float polygon(vec2 p, std::initializer_list<vec2> pts) {
    return polygon(p, std::span<const vec2>(pts.begin(), pts.size()));
}
// r is the middle of the band and w half its width: r 0.72 with w 0.1 covers radii from 0.62 to
// 0.82.
float ring(vec2 p, vec2 c, float r, float w) {
    return std::abs(glm::length(p - c) - r) - w;
}
float unite(float a, float b) {
    return std::min(a, b);
}
// Negating b swaps its inside and outside, so the result is negative only inside a and outside b.
float subtract(float a, float b) {
    return std::max(a, -b);
}
// Turns the point counter-clockwise, so a shape measured at the turned point appears turned
// clockwise by the same angle.
vec2 rotate(vec2 p, float deg) {
    float a = glm::radians(deg), c = std::cos(a), s = std::sin(a);
    return {c * p.x - s * p.y, s * p.x + c * p.y};
}

// Calls rows(first, end) over bands of [0, count) on a few threads and waits for them: a
// first frame waits for the pictures it shows (a 256-pixel tile of two dozen sparkles among
// them). Every pixel is worked out on its own, so the bands give the same bytes as one pass.
template <class F> void inBands(int count, const F& rows) {
    constexpr int rowsPerBand = 16;
    // hardware_concurrency may return 0 when the number is unknown, hence the lower bound of 1.
    const int most = int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    // 128 rows allow 8 bands and are cut to at most 4; fewer than 32 rows stay in one band on the
    // calling thread.
    const int bands = std::clamp(count / rowsPerBand, 1, most);
    std::vector<std::future<void>> others;
    others.reserve(std::size_t(bands - 1));
    for (int b = 1; b < bands; ++b)
        // On the calling thread after all when no thread can be started.
        others.push_back(
            std::async(std::launch::async | std::launch::deferred, [&rows, b, bands, count] {
                // Multiplying before dividing makes one band end exactly where the next begins:
                // 128 rows in 3 bands split at 42 and 85, with no row lost or done twice.
                rows(count * b / bands, count * (b + 1) / bands);
            }));
    // The caller does the first band itself. The others hold rows by reference, which works
    // because this function does not return before they are done.
    rows(0, count / bands);
    // A deferred band runs here, inside get, which also passes on an exception thrown by a band.
    for (auto& band : others)
        band.get();
}

// A canvas that paints shapes from their distances, with one pixel of soft edge.
struct Canvas {
    int size;
    std::vector<vec4> px; // premultiplied while painting
    explicit Canvas(int s) : size(s), px(std::size_t(s * s), vec4(0)) {}

    // Paints over what is already there, so calls go from back to front. The bands write separate
    // rows of px and need no lock, but dist is called from several threads at once and must not
    // change shared state.
    template <class D> void paint(vec4 color, D dist) {
        inBands(size, [&](int first, int end) { paintRows(color, dist, first, end); });
    }

    template <class D> void paintRows(vec4 color, const D& dist, int first, int end) {
        // The width of one pixel in the square from -1 to 1: 2 / 128 = 0.015625 for an icon.
        float pixel = 2.0f / float(size);
        for (int j = first; j < end; ++j)
            for (int i = 0; i < size; ++i) {
                // Samples the middle of the pixel. Row 0 is the top one, so y falls as j grows:
                // for 128 pixels it starts at 0.9921875.
                vec2 p((float(i) + 0.5f) * pixel - 1, 1 - (float(j) + 0.5f) * pixel);
                // A pixel centred on the edge is half covered; half a pixel further in it is full
                // and half a pixel out it is empty.
                float cover = std::clamp(0.5f - dist(p) / pixel, 0.0f, 1.0f) * color.a;
                if (cover <= 0)
                    continue;
                vec4& d = px[std::size_t(j * size + i)];
                // Source over destination with premultiplied colour. White at cover 0.5 over an
                // opaque 0.2 grey gives 0.5 + 0.2 * 0.5 = 0.6, and alpha 0.5 + 0.5 = 1.
                d = vec4(glm::vec3(color) * cover, cover) + d * (1 - cover);
            }
    }
    // Turns the premultiplied floats into bytes with straight alpha; the canvas itself is left as
    // it was.
    Picture done(bool tiles = false) const {
        Picture p;
        p.width = p.height = size;
        p.tiles = tiles;
        p.rgba.resize(px.size() * 4);
        for (std::size_t k = 0; k < px.size(); ++k) {
            vec4 c = px[k];
            // A clear pixel has no colour to divide out, so it gets white. mipLevels averages
            // colour without regard to alpha, and black here would darken the edges of the white
            // icons in the smaller levels.
            glm::vec3 rgb = c.a > 0 ? glm::vec3(c) / c.a : glm::vec3(1);
            for (int ch = 0; ch < 3; ++ch)
                p.rgba[k * 4 + std::size_t(ch)] =
                    std::uint8_t(std::lround(std::clamp(rgb[ch], 0.0f, 1.0f) * 255));
            p.rgba[k * 4 + 3] = std::uint8_t(std::lround(std::clamp(c.a, 0.0f, 1.0f) * 255));
        }
        return p;
    }
};

constexpr int iconSize = 128;
const vec4 white{1, 1, 1, 1};

// Takes a plain function pointer, so a shape must be a function or a lambda that captures nothing.
Picture icon(float (*shape)(vec2)) {
    Canvas c(iconSize);
    c.paint(white, shape);
    return c.done();
}

float star(vec2 p, float outer, float inner) {
    // Distance to a five-pointed star, from its ten corners.
    std::array<vec2, 10> pts;
    for (int k = 0; k < 10; ++k) {
        // The first corner points straight up and each next one is 36 degrees further round,
        // alternating between the outer and inner radius.
        float a = pi / 2 + float(k) * pi / 5;
        float r = k % 2 ? inner : outer;
        pts[std::size_t(k)] = {r * std::cos(a), r * std::sin(a)};
    }
    return polygon(p, pts);
}

// A square stood on its corner with a disc on each of its two upper sides. The disc centres are
// the middles of those sides and the radius is half a side, so the outlines meet without a step.
float heart(vec2 p) {
    // In the turned coordinates the centres (0, 0.46) and (-0.46, 0) land at about (0.33, 0.33)
    // and (-0.33, 0.33) before the shift down by 0.12, which puts both lobes on top.
    vec2 q = rotate(p - vec2(0, -0.12f), 45);
    float sq = box(q, vec2(0), vec2(0.46f), 0.06f);
    float c1 = circle(q, vec2(0, 0.46f), 0.46f);
    float c2 = circle(q, vec2(-0.46f, 0), 0.46f);
    return unite(sq, unite(c1, c2)) + 0.0f;
}

float speaker(vec2 p) {
    // The box ends at x -0.44 and the cone starts at -0.5, so they overlap and no soft seam shows
    // between them.
    return unite(box(p, vec2(-0.6f, 0), vec2(0.16f, 0.22f)),
                 polygon(p, {{-0.5f, -0.22f}, {-0.1f, -0.6f}, {-0.1f, 0.6f}, {-0.5f, 0.22f}}));
}

float arc(vec2 p, float r, float w, float fromDeg, float toDeg) {
    // atan2 gives -180 to 180 degrees, so the range asked for must lie within that and cannot run
    // across the left-hand axis.
    float a = glm::degrees(std::atan2(p.y, p.x));
    float lo = std::min(fromDeg, toDeg), hi = std::max(fromDeg, toDeg);
    if (a >= lo && a <= hi)
        return ring(p, vec2(0), r, w);
    // Outside the range the nearest point of the arc is one of its two ends, and measuring to
    // those points gives the arc round caps.
    vec2 e1 = r * vec2(std::cos(glm::radians(lo)), std::sin(glm::radians(lo)));
    vec2 e2 = r * vec2(std::cos(glm::radians(hi)), std::sin(glm::radians(hi)));
    return std::min(glm::length(p - e1), glm::length(p - e2)) - w;
}

float gear(vec2 p) {
    float body = circle(p, vec2(0), 0.62f);
    float teeth = 1e9f;
    // Each tooth is the same box at the top, seen from a point turned by another 45 degrees. It
    // spans 0.52 to 0.92 from the middle, so its foot is sunk in the body of radius 0.62.
    for (int k = 0; k < 8; ++k)
        teeth =
            unite(teeth, box(rotate(p, float(k) * 45), vec2(0, 0.72f), vec2(0.14f, 0.2f), 0.04f));
    return subtract(unite(body, teeth), circle(p, vec2(0), 0.26f));
}

// --- tiles: periodic over [0, 1) in both directions ---
float hash(int x, int y, int seed) {
    // Unsigned arithmetic is meant to wrap here; the same product in int would overflow, which is
    // undefined. Equal inputs give equal values, so the patterns are the same in every run.
    std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u +
                      std::uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    // Keeps 16 bits, so the result runs from 0 to 1 with both ends possible.
    return float((h ^ (h >> 16)) & 0xffffu) / 65535.0f;
}
// Value noise with `cells` cells across the tile, wrapping at the edges.
float noise(float u, float v, int cells, int seed) {
    float x = u * float(cells), y = v * float(cells);
    int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    float fx = x - float(x0), fy = y - float(y0);
    auto at = [&](int i, int j) {
        // Wraps the lattice index so that the point past the last cell is the first one again,
        // which is what makes the noise repeat. Adding cells covers negative indices: with 4
        // cells, -1 becomes 3.
        return hash(((i % cells) + cells) % cells, ((j % cells) + cells) % cells, seed);
    };
    // Eases the blend so that its slope is zero at the lattice points, where straight blending
    // would show creases. A quarter of the way, 0.25, becomes 0.15625.
    float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return a + (b - a) * sy;
}

// Fills a square picture from colorAt(u, v, pixel), which returns straight alpha that is stored as
// it comes. As in Canvas::paint, the function runs on several threads at once.
template <class F> Picture tile(int size, F colorAt) {
    Picture p;
    p.width = p.height = size;
    p.tiles = true;
    p.rgba.resize(std::size_t(size * size * 4));
    inBands(size, [&](int first, int end) {
        for (int j = first; j < end; ++j)
            for (int i = 0; i < size; ++i) {
                // Pixel centres again, with v growing upwards: the top row of a 128-pixel tile has
                // v = 0.99609375.
                float u = (float(i) + 0.5f) / float(size), v = 1 - (float(j) + 0.5f) / float(size);
                // The clamp keeps every channel within 0 to 255 once scaled; a larger value would
                // wrap in the byte.
                vec4 c = glm::clamp(colorAt(u, v, 1.0f / float(size)), vec4(0), vec4(1));
                for (int ch = 0; ch < 4; ++ch)
                    p.rgba[std::size_t((j * size + i) * 4 + ch)] =
                        std::uint8_t(std::lround(c[ch] * 255));
            }
    });
    return p;
}

// The same one-pixel edge as Canvas::paint, but with d and pixel measured in tiles. Distances
// worked out in cells have to be scaled back first.
float soft(float d, float pixel) {
    return std::clamp(0.5f - d / pixel, 0.0f, 1.0f);
}

// One picture: made once, by whichever thread asks first, without holding the library, so
// that several pictures can be made at once.
struct Entry {
    explicit Entry(std::function<Picture()> f) : make(std::move(f)) {}
    std::function<Picture()> make;
    // A once_flag can be neither copied nor moved, so entries are held through shared_ptr.
    std::once_flag once;
    // Null until the first find has run make. The entry owns the picture, and find hands out plain
    // pointers to it.
    std::unique_ptr<Picture> made;
};

// The map is built on the first call, and C++ makes other threads wait for that. Later use needs
// libraryMutex. std::less<> allows a lookup by string_view without building a string.
std::map<std::string, std::shared_ptr<Entry>, std::less<>>& library() {
    static std::map<std::string, std::shared_ptr<Entry>, std::less<>> lib = [] {
        std::map<std::string, std::shared_ptr<Entry>, std::less<>> m;
        auto add = [&m](const char* name, std::function<Picture()> f) {
            // Stores only the recipe; no picture is drawn while the library is being filled.
            m[name] = std::make_shared<Entry>(std::move(f));
        };

        // --- white symbols ---
        add("play", [] {
            return icon([](vec2 p) {
                return polygon(p, {{-0.45f, -0.6f}, {0.65f, 0}, {-0.45f, 0.6f}});
            });
        });
        add("pause", [] {
            return icon([](vec2 p) {
                return unite(box(p, {-0.3f, 0}, {0.15f, 0.6f}, 0.05f),
                             box(p, {0.3f, 0}, {0.15f, 0.6f}, 0.05f));
            });
        });
        add("home", [] {
            return icon([](vec2 p) {
                float roof = polygon(p, {{-0.8f, 0.05f}, {0, 0.75f}, {0.8f, 0.05f}});
                float body = box(p, {0, -0.3f}, {0.5f, 0.4f});
                // The doorway spans y -0.7 to -0.2 and the body ends at -0.7, so the cut is open
                // at the foot.
                return subtract(unite(roof, body), box(p, {0, -0.45f}, {0.15f, 0.25f}));
            });
        });
        add("retry", [] {
            return icon([](vec2 p) {
                return unite(arc(p, 0.55f, 0.12f, -150, 120),
                             polygon(p, {{-0.75f, 0.05f}, {-0.2f, 0.05f}, {-0.48f, 0.45f}}));
            });
        });
        add("next", [] {
            return icon([](vec2 p) {
                return unite(polygon(p, {{-0.7f, -0.55f}, {0.0f, 0}, {-0.7f, 0.55f}}),
                             polygon(p, {{0.0f, -0.55f}, {0.7f, 0}, {0.0f, 0.55f}}));
            });
        });
        add("close", [] {
            return icon([](vec2 p) {
                return unite(segment(p, {-0.5f, -0.5f}, {0.5f, 0.5f}, 0.13f),
                             segment(p, {-0.5f, 0.5f}, {0.5f, -0.5f}, 0.13f));
            });
        });
        add("check", [] {
            return icon([](vec2 p) {
                return unite(segment(p, {-0.6f, 0}, {-0.2f, -0.4f}, 0.13f),
                             segment(p, {-0.2f, -0.4f}, {0.6f, 0.45f}, 0.13f));
            });
        });
        add("sound_on", [] {
            return icon([](vec2 p) {
                return unite(speaker(p), unite(arc(p - vec2(-0.05f, 0), 0.35f, 0.07f, -50, 50),
                                               arc(p - vec2(-0.05f, 0), 0.62f, 0.07f, -50, 50)));
            });
        });
        add("sound_off", [] {
            return icon([](vec2 p) {
                return unite(speaker(p), unite(segment(p, {0.15f, -0.3f}, {0.7f, 0.3f}, 0.08f),
                                               segment(p, {0.15f, 0.3f}, {0.7f, -0.3f}, 0.08f)));
            });
        });
        add("arrow_right", [] {
            return icon([](vec2 p) {
                return unite(box(p, {-0.2f, 0}, {0.45f, 0.14f}),
                             polygon(p, {{0.1f, -0.5f}, {0.75f, 0}, {0.1f, 0.5f}}));
            });
        });
        add("arrow_left", [] {
            return icon([](vec2 p) {
                // Mirrors the point rather than the shape, so the drawing is that of arrow_right.
                p.x = -p.x;
                return unite(box(p, {-0.2f, 0}, {0.45f, 0.14f}),
                             polygon(p, {{0.1f, -0.5f}, {0.75f, 0}, {0.1f, 0.5f}}));
            });
        });
        add("arrow_up", [] {
            return icon([](vec2 p) {
                // The point (0, 1) becomes (1, 0), so what points right in the drawing appears
                // pointing up.
                p = vec2(p.y, -p.x);
                return unite(box(p, {-0.2f, 0}, {0.45f, 0.14f}),
                             polygon(p, {{0.1f, -0.5f}, {0.75f, 0}, {0.1f, 0.5f}}));
            });
        });
        add("arrow_down", [] {
            return icon([](vec2 p) {
                // The opposite quarter turn: (0, -1) becomes (1, 0), so the arrow points down.
                p = vec2(-p.y, p.x);
                return unite(box(p, {-0.2f, 0}, {0.45f, 0.14f}),
                             polygon(p, {{0.1f, -0.5f}, {0.75f, 0}, {0.1f, 0.5f}}));
            });
        });
        add("lock", [] {
            return icon([](vec2 p) {
                float body = box(p, {0, -0.25f}, {0.5f, 0.4f}, 0.08f);
                // The round ends of the half ring reach down to y 0.11, below the body's top at
                // 0.15. That part is cut away, and the two small boxes from 0.13 to 0.23 tie the
                // ends to the body.
                float shackle = subtract(arc(p - vec2(0, 0.2f), 0.32f, 0.09f, 0, 180),
                                         box(p, {0, -0.25f}, {0.5f, 0.4f}));
                // The keyhole is cut last, from the joined shape, so that nothing added afterwards
                // fills it in.
                return subtract(
                    unite(body, unite(shackle, unite(box(p, {-0.32f, 0.18f}, {0.09f, 0.05f}),
                                                     box(p, {0.32f, 0.18f}, {0.09f, 0.05f})))),
                    unite(circle(p, {0, -0.18f}, 0.1f), box(p, {0, -0.35f}, {0.04f, 0.15f})));
            });
        });
        add("star",
            [] { return icon([](vec2 p) { return star(p - vec2(0, -0.05f), 0.85f, 0.36f); }); });
        add("heart", [] { return icon(heart); });
        add("gear", [] { return icon(gear); });
        add("info", [] {
            return icon([](vec2 p) {
                return subtract(circle(p, {0, 0}, 0.8f),
                                unite(circle(p, {0, 0.38f}, 0.11f),
                                      box(p, {0, -0.18f}, {0.09f, 0.32f}, 0.03f)));
            });
        });
        add("video", [] {
            return icon([](vec2 p) {
                return unite(box(p, {-0.15f, 0}, {0.5f, 0.38f}, 0.1f),
                             polygon(p, {{0.3f, 0}, {0.8f, -0.35f}, {0.8f, 0.35f}}));
            });
        });
        add("gift", [] {
            return icon([](vec2 p) {
                float b =
                    unite(box(p, {0, -0.3f}, {0.6f, 0.42f}), box(p, {0, 0.2f}, {0.72f, 0.14f}));
                // The ribbon is a gap through box and lid. It is cut before the bow is added,
                // because the gap reaches up to y 0.6 and would slice the two loops.
                b = subtract(b, box(p, {0, -0.1f}, {0.07f, 0.7f}));
                float bow = unite(ring(p, {-0.22f, 0.5f}, 0.15f, 0.06f),
                                  ring(p, {0.22f, 0.5f}, 0.15f, 0.06f));
                return unite(b, bow);
            });
        });
        add("clock", [] {
            return icon([](vec2 p) {
                return unite(ring(p, {0, 0}, 0.72f, 0.1f),
                             unite(segment(p, {0, 0}, {0, 0.45f}, 0.08f),
                                   segment(p, {0, 0}, {0.32f, 0}, 0.08f)));
            });
        });
        add("lightning", [] {
            return icon([](vec2 p) {
                return polygon(p, {{0.15f, 0.85f},
                                   {-0.45f, -0.05f},
                                   {-0.02f, -0.05f},
                                   {-0.2f, -0.85f},
                                   {0.45f, 0.1f},
                                   {0.02f, 0.1f}});
            });
        });
        add("ring", [] { return icon([](vec2 p) { return ring(p, {0, 0}, 0.88f, 0.1f); }); });
        // The radius leaves 0.05 free on each side, 3.2 pixels, so the soft edge is not cut off by
        // the border.
        add("circle", [] { return icon([](vec2 p) { return circle(p, {0, 0}, 0.95f); }); });
        add("knob", [] { // a disc with a soft shade towards its rim
            Canvas c(iconSize);
            c.paint({0.8f, 0.8f, 0.8f, 1}, [](vec2 p) { return circle(p, {0, 0}, 0.95f); });
            // The lighter disc is moved to the upper left but still lies within the first, leaving
            // a wider dark rim at the lower right.
            c.paint({1, 1, 1, 1}, [](vec2 p) { return circle(p, {-0.08f, 0.08f}, 0.78f); });
            return c.done();
        });
        add("glow", [] { // radial fade from white to clear
            return tile(iconSize, [](float u, float v, float) {
                // 0 in the middle and 1 at the middle of each side, so the whole border is clear.
                // Squaring the fade makes it gentle there: halfway out, alpha is 0.25.
                float d = glm::length(vec2(u, v) - vec2(0.5f)) * 2;
                float a = std::clamp(1 - d, 0.0f, 1.0f);
                return vec4(1, 1, 1, a * a);
            });
        });
        add("hand", [] {
            return icon([](vec2 p) { // a pointing hand for tutorials
                float finger = box(p, {-0.05f, 0.35f}, {0.13f, 0.45f}, 0.12f);
                float palm = box(p, {0.1f, -0.35f}, {0.42f, 0.4f}, 0.2f);
                float thumb = segment(p, {-0.3f, -0.15f}, {-0.55f, 0.1f}, 0.12f);
                return unite(finger, unite(palm, thumb));
            });
        });

        // --- pictures with their own colours ---
        add("coin", [] {
            // Painted from back to front: the darker disc stays visible only as a rim from 0.74 to
            // 0.92.
            Canvas c(iconSize);
            c.paint({0.80f, 0.55f, 0.05f, 1}, [](vec2 p) { return circle(p, {0, 0}, 0.92f); });
            c.paint({1.00f, 0.80f, 0.15f, 1}, [](vec2 p) { return circle(p, {0, 0}, 0.74f); });
            c.paint({0.85f, 0.60f, 0.08f, 1}, [](vec2 p) { return star(p, 0.5f, 0.22f); });
            return c.done();
        });
        add("gem", [] {
            Canvas c(iconSize);
            c.paint({0.10f, 0.45f, 0.90f, 1}, [](vec2 p) {
                return polygon(
                    p, {{-0.8f, 0.3f}, {-0.45f, 0.7f}, {0.45f, 0.7f}, {0.8f, 0.3f}, {0, -0.8f}});
            });
            c.paint({0.45f, 0.75f, 1.00f, 1}, [](vec2 p) {
                return polygon(
                    p,
                    {{-0.45f, 0.3f}, {-0.25f, 0.62f}, {0.25f, 0.62f}, {0.45f, 0.3f}, {0, -0.5f}});
            });
            return c.done();
        });
        add("bomb", [] {
            Canvas c(iconSize);
            // The fuse goes first so that the body, painted next, hides its lower end; the spark
            // comes last and covers the upper one.
            c.paint({0.55f, 0.40f, 0.25f, 1}, [](vec2 p) {
                return segment(p, {0.3f, 0.45f}, {0.55f, 0.72f}, 0.06f);
            });
            c.paint({0.12f, 0.12f, 0.14f, 1}, [](vec2 p) {
                return unite(circle(p, {-0.1f, -0.15f}, 0.62f),
                             box(p, {0.26f, 0.36f}, {0.12f, 0.1f}, 0.02f));
            });
            c.paint({0.45f, 0.45f, 0.50f, 1}, [](vec2 p) {
                return circle(p, {-0.32f, 0.08f}, 0.13f);
            });
            c.paint({1.00f, 0.70f, 0.10f, 1},
                    [](vec2 p) { return star(p - vec2(0.62f, 0.78f), 0.2f, 0.08f); });
            return c.done();
        });
        add("chest", [] {
            Canvas c(iconSize);
            c.paint({0.50f, 0.28f, 0.12f, 1}, [](vec2 p) {
                return unite(box(p, {0, -0.3f}, {0.8f, 0.42f}, 0.05f),
                             box(p, {0, 0.3f}, {0.8f, 0.25f}, 0.2f));
            });
            c.paint({0.95f, 0.75f, 0.15f, 1}, [](vec2 p) {
                return unite(box(p, {0, 0.05f}, {0.82f, 0.06f}),
                             box(p, {0, -0.05f}, {0.14f, 0.16f}, 0.03f));
            });
            return c.done();
        });

        // --- repeating patterns (white, for tinting) ---
        add("stripes", [] {
            return tile(128, [](float u, float v, float px) {
                // u + v is constant along a diagonal. Crossing the tile adds 1, which is two whole
                // periods of 0.5, so the stripes meet at the borders.
                float s = std::fmod(u + v, 0.5f);
                float d = std::abs(s - 0.25f) - 0.125f;
                // u + v changes about 1.4 times as fast as the distance across a stripe, so the
                // edge is widened by that much to stay one pixel wide.
                return vec4(1, 1, 1, soft(d, px * 1.4f));
            });
        });
        add("dots", [] {
            return tile(128, [](float u, float v, float px) {
                vec2 q = glm::fract(vec2(u, v) * 4.0f) - vec2(0.5f);
                // q is measured in cells, a quarter of a tile each. The factor 0.25 brings it back
                // to tile units, where the dot's radius is 0.05, or 6.4 pixels.
                return vec4(1, 1, 1, soft(glm::length(q) * 0.25f - 0.05f, px));
            });
        });
        add("checker", [] {
            return tile(128, [](float u, float v, float) {
                // The even number of cells keeps the alternation going across the border. Cells
                // are 32 pixels wide, so their edges fall between pixels and need no softening.
                bool on = (int(u * 4) + int(v * 4)) % 2 == 0;
                return vec4(1, 1, 1, on ? 1.0f : 0.0f);
            });
        });
        add("grid", [] {
            return tile(128, [](float u, float v, float px) {
                // The distance to the nearest line, in tile units: shifting by half a cell before
                // and after fract puts 0 on the multiples of 0.25. The lines on the border are
                // half in this tile and half in the next.
                vec2 q = glm::abs(glm::fract(vec2(u, v) * 4.0f + 0.5f) - 0.5f) * 0.25f;
                return vec4(1, 1, 1, soft(std::min(q.x, q.y) - 0.01f, px));
            });
        });
        add("waves", [] {
            return tile(128, [](float u, float v, float px) {
                // Two whole sine waves fit across the tile, so both sides match. fmod keeps the
                // sign, so y can drop to about -0.13 near the bottom; that is clear, just as the
                // wrapped 0.87 would be.
                float y = std::fmod(v * 4 + 0.15f * std::sin(u * 2 * pi * 2), 1.0f);
                float d = (std::abs(y - 0.5f) - 0.12f) * 0.25f;
                return vec4(1, 1, 1, soft(d, px));
            });
        });
        add("clouds", [] {
            return tile(256, [](float u, float v, float) {
                // The weights add up to 1, so n stays within 0 to 1. Each finer layer has twice
                // the cells and counts for less.
                float n = 0.55f * noise(u, v, 4, 1) + 0.3f * noise(u, v, 8, 2) +
                          0.15f * noise(u, v, 16, 3);
                // Clear below 0.45 and solid from about 0.78, which turns the even noise into
                // separate patches.
                float a = std::clamp((n - 0.45f) * 3.0f, 0.0f, 1.0f);
                return vec4(1, 1, 1, a);
            });
        });
        add("noise", [] {
            return tile(128, [](float u, float v, float) {
                float n = 0.6f * noise(u, v, 8, 7) + 0.4f * noise(u, v, 32, 8);
                return vec4(n, n, n, 1);
            });
        });
        add("sparkles", [] {
            return tile(256, [](float u, float v, float px) {
                float a = 0;
                for (int k = 0; k < 24; ++k) {
                    vec2 c(hash(k, 0, 11), hash(k, 1, 11));
                    // The distance to the nearest copy of the centre, so a sparkle near one border
                    // carries on at the opposite one. With u 0.95 and a centre at 0.05 it is 0.1,
                    // not 0.9.
                    vec2 d = glm::abs(glm::fract(vec2(u, v) - c + 0.5f) - 0.5f);
                    float r = 0.008f + 0.012f * hash(k, 2, 11);
                    // Two thin bars joined into a cross, each r / 4 in half width and 2r in half
                    // length. The largest r, 0.02, gives arms of 0.04.
                    float cross =
                        std::min(std::max(d.x * 4, d.y * 0.5f), std::max(d.y * 4, d.x * 0.5f));
                    // Takes the larger value rather than the sum, so overlapping sparkles do not
                    // exceed 1.
                    a = std::max(a, soft(cross - r, px));
                }
                return vec4(1, 1, 1, a);
            });
        });
        add("gradient",
            [] { return tile(64, [](float, float v, float) { return vec4(1, 1, 1, v); }); });
        return m;
    }();
    return lib;
}

// Guards the map alone. Pictures are made outside it, each under its own once_flag.
std::mutex& libraryMutex() {
    static std::mutex m;
    return m;
}

} // namespace

// Returns the smaller levels only, without the picture itself: 8 by 2 gives 4 by 1, 2 by 1 and 1
// by 1, while a 1 by 1 picture gives none.
std::vector<Picture> mipLevels(const Picture& picture) {
    std::vector<Picture> out;
    int levels = 0;
    // The count must not fall short of the levels made below: src points into out, and growing the
    // vector would leave it dangling.
    for (int w = picture.width, h = picture.height; w > 1 || h > 1; w /= 2, h /= 2)
        ++levels;
    out.reserve(std::size_t(levels)); // each level reads the one before it in place
    const Picture* src = &picture;
    while (src->width > 1 || src->height > 1) {
        Picture next;
        // Once one side is down to 1 it stays there while the other goes on halving.
        next.width = std::max(1, src->width / 2);
        next.height = std::max(1, src->height / 2);
        next.tiles = src->tiles;
        next.rgba.resize(std::size_t(next.width) * std::size_t(next.height) * 4);
        for (int y = 0; y < next.height; ++y) {
            // With a source one pixel high both rows are row 0, so it is averaged with itself
            // instead of reading past the end.
            const int y0 = std::min(2 * y, src->height - 1),
                      y1 = std::min(2 * y + 1, src->height - 1);
            for (int x = 0; x < next.width; ++x) {
                const int x0 = std::min(2 * x, src->width - 1),
                          x1 = std::min(2 * x + 1, src->width - 1);
                for (int c = 0; c < 4; ++c) {
                    auto at = [&](int px, int py) {
                        return unsigned(src->rgba[(std::size_t(py) * std::size_t(src->width) +
                                                   std::size_t(px)) *
                                                      4 +
                                                  std::size_t(c)]);
                    };
                    const unsigned sum = at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1);
                    // Adding 2 rounds to the nearest value instead of always down: a sum of 2
                    // gives 1, a sum of 1 gives 0.
                    next.rgba[(std::size_t(y) * std::size_t(next.width) + std::size_t(x)) * 4 +
                              std::size_t(c)] = std::uint8_t((sum + 2) / 4);
                }
            }
        }
        out.push_back(std::move(next));
        src = &out.back();
    }
    return out;
}

// Looks the entry up under the lock, then makes the picture without it. The pointer belongs to the
// entry, so it must not be kept past an add that replaces the same name.
const Picture* PictureLibrary::find(std::string_view name) {
    std::shared_ptr<Entry> entry;
    {
        std::lock_guard lock(libraryMutex());
        auto& lib = library();
        auto it = lib.find(name);
        if (it == lib.end())
            return nullptr;
        // This copy keeps the entry alive during the making, even if add replaces it in the
        // meantime.
        entry = it->second;
    }
    // Threads asking for the same picture wait here until it is made. If make throws, the flag
    // stays unset and the next find tries again. As the library is unlocked, make may ask for
    // other pictures, but not for its own name.
    std::call_once(entry->once, [&e = *entry] { e.made = std::make_unique<Picture>(e.make()); });
    return entry->made.get();
}

bool PictureLibrary::contains(std::string_view name) {
    std::lock_guard lock(libraryMutex());
    return library().contains(name);
}

// An existing name is replaced, built-in ones included. make is kept and first called by find, on
// whichever thread asks.
void PictureLibrary::add(std::string name, std::function<Picture()> make) {
    std::lock_guard lock(libraryMutex());
    library()[std::move(name)] = std::make_shared<Entry>(std::move(make));
}

std::vector<std::string> PictureLibrary::names() {
    std::lock_guard lock(libraryMutex());
    std::vector<std::string> out;
    // The map is ordered, so the names come out sorted.
    for (const auto& [k, v] : library())
        out.push_back(k);
    return out;
}

} // namespace engine
