/*
 * Turns `PATH:TYPE.FIELD=JSON` texts into overrides, checks them against the component registry
 * and writes their values into objects as scenes are built. parseOverride looks only at the
 * grammar and the JSON. checkOverride needs the component types registered first, since it looks
 * up the type and field and tries the value on a scratch component. sceneBuilt does the real write
 * and remembers, per override, whether its object turned up, which notFound reads back. Errors
 * travel as strings, and an empty one means success.
 */
#include "FieldOverrides.hpp"

#include "engine/assets/AssetFiles.hpp"
#include "engine/core/base/Log.hpp"
#include "engine/core/frame/Engine.hpp"
#include "engine/core/object/LoadContext.hpp"
#include "engine/core/object/Reflection.hpp"
#include "engine/core/object/Scene.hpp"

#include <cmath>
#include <limits>

namespace app {

using namespace engine;

namespace {

// A command line can be long: messages quote the start of it.
std::string excerpt(const std::string& text, std::size_t most = 80) {
    return text.size() <= most ? text : text.substr(0, most) + "...";
}

std::string label(const FieldOverride& o) {
    return excerpt("--set " + o.path + ":" + o.type + "." + o.field);
}

using Json = nlohmann::json;

// The JSON pointers of the value's numbers of the given kind.
void numbers(const Json& j, const Json::json_pointer& at, bool floating,
             std::vector<Json::json_pointer>& out) {
    // Each level adds its index or key to the pointer, so [1, 2.5] yields /1 when `floating` is
    // set and /0 when it is not. Strings, booleans and null yield nothing.
    if (j.is_array())
        for (std::size_t i = 0; i < j.size(); ++i)
            numbers(j[i], at / i, floating, out);
    else if (j.is_object())
        for (const auto& [key, v] : j.items())
            numbers(v, at / key, floating, out);
    else if (floating ? j.is_number_float() : (j.is_number_integer() || j.is_number_unsigned()))
        out.push_back(at);
}

// A number the field's type cannot hold. A float field given one beyond float range would
// turn it into an infinity (undefined behaviour); a whole number beyond an integer field's
// range would wrap. The field's kind is found by writing into a fresh component and reading
// back: 0.1 reads back as itself only from a double.
std::string rangeError(const TypeInfo& type, const FieldInfo& field, const Json& value) {
    // Without a factory there is no component to try the value on, so the check passes it
    // unexamined.
    if (!type.create)
        return {};
    Scene scene("--set", -1);
    std::vector<Json::json_pointer> floats;
    numbers(value, Json::json_pointer(), true, floats);
    if (!floats.empty()) {
        Json probe = value;
        // Swapping just the float positions keeps the shape the field expects. A float field gives
        // back about 0.1000000015, which differs from the double 0.1.
        for (const auto& at : floats)
            probe[at] = 0.1;
        auto c = type.create();
        if (!writeField(*c, field, probe, scene).empty())
            return {}; // the wrong kind of value: said when it is written
        const Json back = field.save(c.get());
        for (const auto& at : floats) {
            const bool single = back.contains(at) && back[at].is_number_float() && back[at] != 0.1;
            // The largest float is about 3.4e38, so 1e39 is refused here, while a double field
            // never gets this far because `single` is false.
            if (single && !(std::abs(value[at].get<double>()) <= std::numeric_limits<float>::max()))
                return excerpt(value[at].dump()) + " is beyond the range of the field's float";
        }
    }
    std::vector<Json::json_pointer> wholes;
    numbers(value, Json::json_pointer(), false, wholes);
    if (!wholes.empty()) {
        auto c = type.create();
        if (!writeField(*c, field, value, scene).empty())
            return {};
        const Json back = field.save(c.get());
        // If 300 reads back as 44, the field was too narrow for it. A whole number that a floating
        // field reads back as a float is skipped.
        for (const auto& at : wholes)
            if (back.contains(at) &&
                (back[at].is_number_integer() || back[at].is_number_unsigned()) &&
                back[at] != value[at])
                return excerpt(value[at].dump()) + " is beyond the range of the field's type";
    }
    return {};
}

} // namespace

std::string parseOverride(const std::string& text, FieldOverride& out) {
    const std::string expected = "expected PATH:TYPE.FIELD=JSON, got \"" + excerpt(text) + "\"";
    auto eq = text.find('=');
    if (eq == std::string::npos || eq == 0)
        return expected;
    // Both searches run backwards from the first '=', so the path may hold colons and the JSON may
    // hold anything: `A:1:Light.range=5` gives path `A:1`, type `Light` and field `range`.
    auto colon = text.rfind(':', eq);
    auto dot = text.rfind('.', eq);
    // A dot closer than two past the colon means an empty type, or a dot that belongs to the path;
    // one right before '=' means an empty field.
    if (colon == std::string::npos || colon == 0 || dot == std::string::npos || dot < colon + 2 ||
        dot + 1 == eq)
        return expected;
    out.path = text.substr(0, colon);
    out.type = text.substr(colon + 1, dot - colon - 1);
    out.field = text.substr(dot + 1, eq - dot - 1);
    engine::JsonFile parsed = engine::parseJson(text.substr(eq + 1));
    // The three names in `out` are already filled by now, so the caller must go by the returned
    // text and not by `out`.
    if (!parsed.ok())
        return "the value after '=' is not JSON: " + excerpt(parsed.error, 240);
    out.value = std::move(parsed.value);
    return {};
}

// The path is not checked here: whether an object exists depends on the scene, which sceneBuilt
// finds out.
std::string checkOverride(const FieldOverride& o) {
    const TypeInfo* type = Registry::instance().find(o.type);
    if (!type)
        return label(o) + ": no component type \"" + excerpt(o.type) + "\"";
    const FieldInfo* field = type->findField(o.field);
    if (!field)
        return label(o) + ": " + excerpt(o.type) + " has no field \"" + excerpt(o.field) + "\"";
    if (auto err = rangeError(*type, *field, o.value); !err.empty())
        return label(o) + ": " + err;
    return {};
}

// found_ is sized from the member, as the parameter has been moved from; this relies on overrides_
// being declared before found_.
FieldOverrides::FieldOverrides(Engine& engine, std::vector<FieldOverride> overrides)
    : engine_(engine), overrides_(std::move(overrides)), found_(overrides_.size(), false) {}

void FieldOverrides::sceneBuilt(Scene& scene) {
    for (std::size_t i = 0; i < overrides_.size(); ++i) {
        const FieldOverride& o = overrides_[i];
        GameObject* obj = scene.findPath(o.path);
        // Not an error: the object may belong to another scene.
        if (!obj)
            continue;
        found_[i] = true;
        const TypeInfo* type = Registry::instance().find(o.type);
        Component* target = nullptr;
        // A component of a derived type matches too, and with several matches the last one is
        // written.
        if (type)
            for (const auto& c : obj->components())
                if (c->typeInfo() && c->typeInfo()->isA(*type))
                    target = c.get();
        const FieldInfo* field = type ? type->findField(o.field) : nullptr;
        std::string err;
        if (!target || !field) {
            err = "the object has no " + o.type + " component in scene '" + scene.name() + "'";
        } else {
            err = writeField(*target, *field, o.value, scene);
        }
        if (err.empty())
            continue;
        Log::error(label(o) + ": " + err);
        failed_ = true;
        // The loop carries on after a failure, so one run logs each refused override of the scene.
        engine_.requestQuit();
    }
}

// The pointers lead into overrides_ and are valid only while this object lives.
std::vector<const FieldOverride*> FieldOverrides::notFound() const {
    std::vector<const FieldOverride*> out;
    for (std::size_t i = 0; i < overrides_.size(); ++i)
        if (!found_[i])
            out.push_back(&overrides_[i]);
    return out;
}

} // namespace app
