/*
 * Turns an image's rectangle, shape and fill into convex polygons and hands them to the painter.
 * paint() gets them from pieces(), which fits the frame, outlines the shape counter-clockwise and
 * cuts the outline down to the filled part with half-planes. That cutting relies on convex input,
 * which is why a wide radial fill is split into several cones. The fitted frame also serves to map
 * polygon corners to texture coordinates.
 */
#include "engine/ui/Image.hpp"

#include "engine/render/Painter.hpp"
#include "engine/render/Picture.hpp"

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr float pi = glm::pi<float>();
using Poly = std::vector<glm::vec2>;

// Keeps the part of a convex polygon where dot(n, p) <= d.
Poly clip(const Poly& in, glm::vec2 n, float d) {
    Poly out;
    if (in.empty())
        return out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        glm::vec2 a = in[i], b = in[(i + 1) % in.size()];
        // Signed distances from the cutting line, negative on the side that is kept.
        float da = glm::dot(n, a) - d, db = glm::dot(n, b) - d;
        if (da <= 0)
            out.push_back(a);
        // The strict signs keep a corner lying exactly on the line from being added twice.
        // Distances of -1 and 3 put the cut a quarter of the way from a to b.
        if ((da < 0 && db > 0) || (da > 0 && db < 0))
            out.push_back(a + (b - a) * (da / (da - db)));
    }
    return out;
}

// Signed area by the shoelace formula, positive for counter-clockwise corners.
float area(const Poly& p) {
    float a = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        glm::vec2 u = p[i], v = p[(i + 1) % p.size()];
        a += u.x * v.y - v.x * u.y;
    }
    return a / 2;
}

Poly shapeOf(ImageShape shape, const Rect& r, float corner) {
    float x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
    if (shape == ImageShape::Circle) {
        Poly p;
        const int n = 48;
        // Half the width and half the height scale the two axes separately, so an oblong rectangle
        // gives an ellipse.
        glm::vec2 c = r.center(), h = r.size() / 2.0f;
        for (int i = 0; i < n; ++i) {
            float a = 2 * pi * float(i) / float(n);
            p.push_back(c + glm::vec2(std::cos(a), std::sin(a)) * h);
        }
        return p;
    }
    // The radius is held to half the shorter side so that the corner arcs cannot overlap: a 100 x
    // 40 rectangle with a corner of 24 gets 20.
    float rad = std::min({std::max(0.0f, corner), r.width / 2, r.height / 2});
    if (shape == ImageShape::Box || rad <= 0)
        return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    Poly p;
    const int seg = 6;
    const glm::vec2 centres[4] = {
        {x1 - rad, y0 + rad}, {x1 - rad, y1 - rad}, {x0 + rad, y1 - rad}, {x0 + rad, y0 + rad}};
    // The arcs run from the bottom-right corner counter-clockwise, a quarter turn each; the
    // straight sides are the joins between one arc's last point and the next one's first.
    for (int k = 0; k < 4; ++k) {
        float start = -pi / 2 + float(k) * pi / 2;
        for (int i = 0; i <= seg; ++i) {
            float a = start + float(i) / float(seg) * pi / 2;
            p.push_back(centres[k] + glm::vec2(std::cos(a), std::sin(a)) * rad);
        }
    }
    return p;
}

// Centre and angular range (degrees, counter-clockwise from +x) of a radial fill.
void radialFrame(FillMethod m, int origin, const Rect& r, glm::vec2& c, float& lo, float& hi) {
    float x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
    glm::vec2 mid = r.center();
    // Wraps any origin into 0..3, negative ones too: 5 becomes 1 and -1 becomes 3.
    origin = ((origin % 4) + 4) % 4;
    switch (m) {
    // Each range opens from its corner into the rectangle: origin 2, the top-right, spans 180 to
    // 270 degrees.
    case FillMethod::Radial90: {
        const glm::vec2 cs[4] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
        const float los[4] = {0, -90, 180, 90};
        c = cs[origin];
        lo = los[origin];
        hi = lo + 90;
        break;
    }
    case FillMethod::Radial180: {
        const glm::vec2 cs[4] = {{mid.x, y0}, {x0, mid.y}, {mid.x, y1}, {x1, mid.y}};
        const float los[4] = {0, -90, 180, 90};
        c = cs[origin];
        lo = los[origin];
        hi = lo + 180;
        break;
    }
    default: {
        const float starts[4] = {-90, 0, 90, 180}; // bottom, right, top, left
        c = mid;
        lo = starts[origin];
        hi = lo + 360;
        break;
    }
    }
}

} // namespace

void Image::setFillAmount(float amount) {
    // NaN would pass through std::clamp unchanged, so it is turned into an empty fill first.
    fillAmount_ = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
}

Rect Image::pictureRect(const Rect& r) const {
    if (!preserveAspect || sprite.empty())
        return r;
    const Picture* pic = PictureLibrary::find(sprite);
    if (!pic || pic->height <= 0)
        return r;
    float aspect = float(pic->width) / float(pic->height);
    float w = r.width, h = r.height;
    // Shrinks whichever side is too long for the picture: a square picture in a 200 x 100
    // rectangle becomes 100 x 100, centred with 50 to spare on either side.
    if (w / std::max(h, 1e-6f) > aspect)
        w = h * aspect;
    else
        h = w / aspect;
    return {r.x + (r.width - w) / 2, r.y + (r.height - h) / 2, w, h};
}

std::vector<std::vector<glm::vec2>> Image::pieces(const Rect& rectIn) const {
    Rect r = pictureRect(rectIn);
    if (r.width <= 0 || r.height <= 0)
        return {};
    Poly shape = shapeOf(this->shape, r, cornerRadius);
    if (type != ImageType::Filled || fillAmount_ >= 1)
        return {shape};
    float f = fillAmount_;
    if (f <= 0)
        return {};
    int origin = fillOrigin;
    switch (fillMethod) {
    case FillMethod::Horizontal:
        // From the right the half-plane is negated, as clip() keeps the lower side: a width of 200
        // from x = 0, filled to 0.25, keeps x >= 150. Any origin other than 1 fills from the left.
        return {origin == 1 ? clip(shape, {-1, 0}, -(r.x + r.width - r.width * f))
                            : clip(shape, {1, 0}, r.x + r.width * f)};
    case FillMethod::Vertical:
        return {origin == 1 ? clip(shape, {0, -1}, -(r.y + r.height - r.height * f))
                            : clip(shape, {0, 1}, r.y + r.height * f)};
    default:
        break;
    }
    glm::vec2 c;
    float lo, hi;
    radialFrame(fillMethod, origin, r, c, lo, hi);
    float sweep = (hi - lo) * f;
    // Clockwise fills grow from the far end of the range back towards its start (for
    // Radial360 the two ends are the same angle).
    float a0 = fillClockwise ? hi - sweep : lo;
    // A clockwise Radial360 from the top has the range 90 to 450; a quarter fill covers 360 to
    // 450, the top-right quarter.
    float a1 = a0 + sweep;
    // Cut the wedge into cones of at most 90 degrees, each the meeting of two half-planes.
    std::vector<std::vector<glm::vec2>> out;
    // A sweep of 252 degrees makes three cones of 84. The small subtraction keeps rounding just
    // above a multiple of 90 from adding another cone.
    int parts = std::max(1, int(std::ceil(sweep / 90.0f - 1e-4f)));
    for (int k = 0; k < parts; ++k) {
        float s = glm::radians(a0 + (a1 - a0) * float(k) / float(parts));
        float e = glm::radians(a0 + (a1 - a0) * float(k + 1) / float(parts));
        // Left of the ray at s, right of the ray at e (counter-clockwise order).
        glm::vec2 ds(std::cos(s), std::sin(s)), de(std::cos(e), std::sin(e));
        glm::vec2 ns(ds.y, -ds.x); // outward of the start edge
        glm::vec2 ne(-de.y, de.x); // outward of the end edge
        // Both edges pass through the fill's centre c, so each limit is the normal's dot product
        // with c.
        Poly p = clip(shape, ns, glm::dot(ns, c));
        p = clip(p, ne, glm::dot(ne, c));
        // Drops cones that miss the shape or only graze it.
        if (p.size() >= 3 && area(p) > 1e-6f)
            out.push_back(std::move(p));
    }
    return out;
}

void Image::paint(Painter& painter, const Rect& rect) const {
    glm::vec4 c = drawColor();
    if (c.a <= 0)
        return;
    auto parts = pieces(rect);
    // Known is enough: the painter makes a new picture while the frame is drawn.
    bool textured = !sprite.empty() && PictureLibrary::contains(sprite);
    Rect frame = pictureRect(rect);
    for (const auto& p : parts) {
        if (textured) {
            std::vector<glm::vec2> uvs;
            uvs.reserve(p.size());
            for (glm::vec2 v : p) {
                // Measured against the whole frame rather than the piece, so the picture stays in
                // place while the fill changes. The lower limit avoids dividing by zero.
                glm::vec2 t = (v - frame.min()) / glm::max(frame.size(), glm::vec2(1e-6f));
                uvs.push_back(uvRect.min() + t * uvRect.size());
            }
            painter.fillPolygon(p, uvs, sprite, c);
        } else {
            painter.fillPolygon(p, c, parts.size() == 1);
        }
    }
}

} // namespace engine
