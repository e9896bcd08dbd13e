/*
 * Looks up component types and their members at run time. The registry owns each entry through its
 * name map, while the type map holds plain pointers to the same entries. Member lookups start at
 * the type asked and follow `base` upwards, so inherited fields and operations are found too.
 */
#include "engine/core/object/TypeInfo.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace engine {

// The most derived type is searched first, so its field hides one of the same name in a base.
const FieldInfo* TypeInfo::findField(std::string_view field) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (const auto& f : t->fields)
            if (f.name == field)
                return &f;
    return nullptr;
}

// Name and argument kind must both match, so an overload of another kind in a derived type doesn't
// hide a fitting one in its base.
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
        // Emptied in place, so pointers to the entry stay good while those to its fields and
        // operations don't. That is why a ResolvedCall keeps an index and checks it before use.
        info.fields.clear();
        info.operations.clear();
        info.base = nullptr;
        info.disallowMultiple = false;
        // Moves the map node to the new key, which keeps the TypeInfo at its address for byType_.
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
    // Taken before the move below empties `info`; the object itself stays where it is.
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

// The order is by name, as the map is sorted, not by registration.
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
    // __cxa_demangle returns a buffer from malloc, hence std::free as the deleter.
    std::unique_ptr<char, void (*)(void*)> plain(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && plain ? std::string(plain.get()) : std::string(type.name());
}

namespace detail {

const TypeInfo* typeInfoFor(std::type_index type) {
    return Registry::instance().find(type);
}

} // namespace detail

} // namespace engine
