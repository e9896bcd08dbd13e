/*
 * Converts reflected records to JSON and back through each field's own load and save, and words
 * the type errors. Readers return an empty string on success or the reason for refusal. Rotations
 * are stored as three Euler angles.
 */
#include "engine/core/object/Reflection.hpp"

#include "engine/assets/AssetFiles.hpp"
#include "engine/core/base/Log.hpp"
#include "engine/core/base/Math.hpp"

#include <memory>

namespace engine {

const char* kindName(ArgKind kind) {
    switch (kind) {
    case ArgKind::None:
        return "none";
    case ArgKind::Text:
        return "text";
    case ArgKind::Int:
        return "integer";
    case ArgKind::Float:
        return "float";
    case ArgKind::Bool:
        return "boolean";
    case ArgKind::Object:
        return "object";
    }
    return "?";
}

namespace detail {

std::string typeError(const char* wanted, const Json& got) {
    return std::string("expected ") + wanted + ", got " + got.type_name() + " " + jsonExcerpt(got);
}

// Fields missing from the JSON keep the value the record already had. The first failure ends the
// read, and fields loaded before it stay written.
std::string readRecord(void* record, const RecordInfo& info, const Json& j, LoadContext& ctx) {
    if (!j.is_object())
        return ctx.fail(typeError("an object", j));
    for (const auto& [key, value] : j.items()) {
        const FieldInfo* field = nullptr;
        for (const auto& f : info.fields)
            if (f.name == key)
                field = &f;
        // Opened before the unknown-field check so that the recorded failure path includes the
        // offending key.
        LoadContext::Scope scope(ctx, key);
        if (!field)
            return ctx.fail("unknown field " + jsonExcerpt(key));
        if (auto e = field->load(record, value, ctx); !e.empty())
            return e;
    }
    return {};
}

Json writeRecord(const void* record, const RecordInfo& info) {
    Json j = Json::object();
    for (const auto& f : info.fields)
        j[f.name] = f.save(record);
    return j;
}

} // namespace detail

std::string FieldCodec<glm::quat>::read(glm::quat& q, const Json& j, LoadContext& ctx) {
    glm::vec3 e;
    if (auto err = detail::readFloats<3>(&e[0], j, ctx); !err.empty())
        return err;
    // Assigned only after all three numbers were read, so a refused value leaves q unchanged.
    q = eulerToQuat(e);
    return {};
}

Json FieldCodec<glm::quat>::write(const glm::quat& q) {
    glm::vec3 e = quatToEuler(q);
    return Json::array({e.x, e.y, e.z});
}

} // namespace engine
