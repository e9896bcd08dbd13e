/*
 * Turns command-line texts that name an object, a component type, a field and a JSON value into
 * writes on scene objects. parseOverride splits a text, checkOverride looks its type and field up
 * in the registry, and FieldOverrides writes the values into each scene passed to sceneBuilt. A
 * found flag per override, kept at the same index, lets notFound list the paths that matched
 * nothing.
 */
#include "FieldOverrides.hpp"

#include "engine/assets/AssetFiles.hpp"
#include "engine/core/Engine.hpp"
#include "engine/core/LoadContext.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Reflection.hpp"
#include "engine/core/Scene.hpp"

namespace app {

using namespace engine;

namespace {

// A command line can be long: messages quote the start of it.
std::string excerpt(const std::string& text) {
    constexpr std::size_t kMost = 80;
    return text.size() <= kMost ? text : text.substr(0, kMost) + "...";
}

std::string label(const FieldOverride& o) {
    return "--set " + o.path + ":" + o.type + "." + o.field;
}

} // namespace

std::string parseOverride(const std::string& text, FieldOverride& out) {
    const std::string expected = "expected PATH:TYPE.FIELD=JSON, got \"" + excerpt(text) + "\"";
    auto eq = text.find('=');
    if (eq == std::string::npos || eq == 0)
        return expected;
    // Both searches run backwards from the first '=', so dots in the path or the value do no harm:
    // "Root/v1.2:Door.open=1.5" gives path "Root/v1.2", type "Door" and field "open".
    auto colon = text.rfind(':', eq);
    auto dot = text.rfind('.', eq);
    // Refuses an empty path, an empty type (the dot must leave a character after the colon) and an
    // empty field.
    if (colon == std::string::npos || colon == 0 || dot == std::string::npos || dot < colon + 2 ||
        dot + 1 == eq)
        return expected;
    out.path = text.substr(0, colon);
    out.type = text.substr(colon + 1, dot - colon - 1);
    out.field = text.substr(dot + 1, eq - dot - 1);
    engine::JsonFile parsed = engine::parseJson(text.substr(eq + 1));
    if (!parsed.ok())
        return "the value after '=' is not JSON: " + parsed.error;
    out.value = std::move(parsed.value);
    return {};
}

std::string checkOverride(const FieldOverride& o) {
    const TypeInfo* type = Registry::instance().find(o.type);
    if (!type)
        return label(o) + ": no component type \"" + o.type + "\"";
    if (!type->findField(o.field))
        return label(o) + ": " + o.type + " has no field \"" + o.field + "\"";
    return {};
}

// found_ takes its size from overrides_, which works because overrides_ is declared, and so
// initialised, first.
FieldOverrides::FieldOverrides(Engine& engine, std::vector<FieldOverride> overrides)
    : engine_(engine), overrides_(std::move(overrides)), found_(overrides_.size(), false) {}

void FieldOverrides::sceneBuilt(Scene& scene) {
    for (std::size_t i = 0; i < overrides_.size(); ++i) {
        const FieldOverride& o = overrides_[i];
        GameObject* obj = scene.findPath(o.path);
        if (!obj)
            continue;
        // Set before the component is looked up: an object without the component is an error
        // below, not a missing object.
        found_[i] = true;
        const TypeInfo* type = Registry::instance().find(o.type);
        Component* target = nullptr;
        // There is no break, so of several matching components the last one is written.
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
        engine_.requestQuit();
    }
}

// The pointers lead into overrides_, so they hold only as long as this subsystem lives.
std::vector<const FieldOverride*> FieldOverrides::notFound() const {
    std::vector<const FieldOverride*> out;
    for (std::size_t i = 0; i < overrides_.size(); ++i)
        if (!found_[i])
            out.push_back(&overrides_[i]);
    return out;
}

} // namespace app
