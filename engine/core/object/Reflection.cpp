#include "engine/core/object/Reflection.hpp"

#include "engine/assets/AssetFiles.hpp"
#include "engine/core/base/Log.hpp"
#include "engine/core/base/Math.hpp"

#include <cxxabi.h>

#include <cstdlib>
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

const FieldInfo* TypeInfo::findField(std::string_view field) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (const auto& f : t->fields)
            if (f.name == field)
                return &f;
    return nullptr;
}

const OperationInfo* TypeInfo::findOperation(std::string_view op, ArgKind arg) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (const auto& o : t->operations)
            if (o.name == op && o.arg == arg)
                return &o;
    return nullptr;
}

const OperationInfo* TypeInfo::findOperation(std::string_view op) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (const auto& o : t->operations)
            if (o.name == op)
                return &o;
    return nullptr;
}

bool TypeInfo::isA(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t; t = t->base)
        if (t == &other)
            return true;
    return false;
}

Registry& Registry::instance() {
    static Registry registry;
    return registry;
}

TypeInfo& Registry::entry(std::string name, std::type_index type) {
    auto byType = byType_.find(type);
    if (byType != byType_.end()) {
        // Registering again (a new engine installing its modules) starts the entry afresh.
        TypeInfo& info = *byType->second;
        info.fields.clear();
        info.operations.clear();
        info.base = nullptr;
        info.disallowMultiple = false;
        if (info.name != name) {
            auto node = byName_.extract(info.name);
            node.key() = name;
            info.name = name;
            byName_.insert(std::move(node));
        }
        return info;
    }
    auto info = std::make_unique<TypeInfo>();
    info->name = name;
    info->type = type;
    TypeInfo& ref = *info;
    byName_[std::move(name)] = std::move(info);
    byType_[type] = &ref;
    return ref;
}

const TypeInfo* Registry::find(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second.get();
}

const TypeInfo* Registry::find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> Registry::all() const {
    std::vector<const TypeInfo*> out;
    for (const auto& [name, info] : byName_)
        out.push_back(info.get());
    return out;
}

std::string readableTypeName(const std::type_info& type) {
    if (const TypeInfo* info = Registry::instance().find(std::type_index(type)))
        return info->name;
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> plain(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && plain ? std::string(plain.get()) : std::string(type.name());
}

namespace detail {

const TypeInfo* typeInfoFor(std::type_index type) {
    return Registry::instance().find(type);
}

std::string typeError(const char* wanted, const Json& got) {
    return std::string("expected ") + wanted + ", got " + got.type_name() + " " + jsonExcerpt(got);
}

std::string readRecord(void* record, const RecordInfo& info, const Json& j, LoadContext& ctx) {
    if (!j.is_object())
        return ctx.fail(typeError("an object", j));
    for (const auto& [key, value] : j.items()) {
        const FieldInfo* field = nullptr;
        for (const auto& f : info.fields)
            if (f.name == key)
                field = &f;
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
    q = eulerToQuat(e);
    return {};
}

Json FieldCodec<glm::quat>::write(const glm::quat& q) {
    glm::vec3 e = quatToEuler(q);
    return Json::array({e.x, e.y, e.z});
}

} // namespace engine
