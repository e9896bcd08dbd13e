// Rect: an axis-aligned rectangle — x, y of its lower-left corner, width and height.
// Scene files write it as [x, y, width, height] or {"x":..,"y":..,"width":..,"height":..}.
#pragma once

#include "engine/core/FieldCodec.hpp"

#include <glm/glm.hpp>

namespace engine {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    [[nodiscard]] glm::vec2 min() const { return {x, y}; }
    [[nodiscard]] glm::vec2 max() const { return {x + width, y + height}; }
    [[nodiscard]] glm::vec2 size() const { return {width, height}; }
    [[nodiscard]] glm::vec2 center() const { return {x + width / 2, y + height / 2}; }
    [[nodiscard]] bool contains(glm::vec2 p) const {
        return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height;
    }
    bool operator==(const Rect&) const = default;
};

template <> struct FieldCodec<Rect> : ValueCopy<Rect> {
    static std::string read(Rect& r, const Json& j, LoadContext& ctx) {
        if (j.is_array() && j.size() == 4) {
            float v[4];
            for (std::size_t i = 0; i < 4; ++i) {
                if (!j[i].is_number())
                    return ctx.fail("expected [x, y, width, height], got " + j.dump());
                v[i] = j[i].get<float>();
            }
            r = {v[0], v[1], v[2], v[3]};
            return {};
        }
        if (j.is_object()) {
            Rect out = r;
            for (const auto& [k, v] : j.items()) {
                float* slot = k == "x"        ? &out.x
                              : k == "y"      ? &out.y
                              : k == "width"  ? &out.width
                              : k == "height" ? &out.height
                                              : nullptr;
                if (!slot || !v.is_number())
                    return ctx.fail("expected {x, y, width, height} numbers, got " + j.dump());
                *slot = v.get<float>();
            }
            r = out;
            return {};
        }
        return ctx.fail("expected [x, y, width, height], got " + j.dump());
    }
    static Json write(const Rect& r) { return Json::array({r.x, r.y, r.width, r.height}); }
};

} // namespace engine
