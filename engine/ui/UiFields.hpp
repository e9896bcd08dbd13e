// UiFields: how the interface's value types read from and write to scene files. Included
// by the files that register such fields, so that component headers stay free of JSON.
#pragma once

#include "engine/core/object/FieldCodec.hpp"
#include "engine/ui/Rect.hpp"

namespace engine {

template <> struct FieldCodec<Rect> : ValueCopy<Rect> {
    static std::string read(Rect& r, const Json& j, LoadContext& ctx) {
        if (j.is_array() && j.size() == 4) {
            float v[4];
            for (std::size_t i = 0; i < 4; ++i) {
                if (!j[i].is_number())
                    return ctx.fail("expected [x, y, width, height], got " + jsonExcerpt(j));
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
                    return ctx.fail("expected {x, y, width, height} numbers, got " +
                                    jsonExcerpt(j));
                *slot = v.get<float>();
            }
            r = out;
            return {};
        }
        return ctx.fail("expected [x, y, width, height], got " + jsonExcerpt(j));
    }
    static Json write(const Rect& r) { return Json::array({r.x, r.y, r.width, r.height}); }
};

} // namespace engine
