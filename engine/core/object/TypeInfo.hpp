// The registry's entries: each component type's name, fields and operations, found by
// name or by C++ type. The builders that fill them and the field codecs are in
// Reflection.hpp; code that only looks types up needs this header alone.
#pragma once

#include "engine/core/object/Coroutine.hpp"
#include "engine/core/object/Value.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace engine {

class Component;
class GameObject;
class LoadContext;
class CopyContext;
using Json = nlohmann::json;

// One reflected field. `load` returns an empty string or the reason it failed.
struct FieldInfo {
    std::string name;
    std::function<std::string(void* owner, const Json& value, LoadContext& ctx)> load;
    std::function<Json(const void* owner)> save;
    std::function<void(const void* from, void* to, const CopyContext& ctx)> copy;
};

// One reflected operation. `call` takes the argument (monostate when it has none).
struct OperationInfo {
    std::string name;
    ArgKind arg = ArgKind::None;
    bool isCoroutine = false;
    std::function<void(Component&, const Value&)> call;
    std::function<Coroutine(Component&)> routine; // set when isCoroutine
};

struct TypeInfo {
    std::string name;
    std::type_index type = typeid(void);
    const TypeInfo* base = nullptr;
    std::function<std::unique_ptr<Component>()> create; // empty for abstract types
    std::vector<FieldInfo> fields;
    std::vector<OperationInfo> operations;
    unsigned hooks = 0;
    bool disallowMultiple = false;

    [[nodiscard]] const FieldInfo* findField(std::string_view field) const;
    // The operation `op` taking `arg`; with ArgKind::None any overload without argument.
    [[nodiscard]] const OperationInfo* findOperation(std::string_view op, ArgKind arg) const;
    // Any overload called `op`.
    [[nodiscard]] const OperationInfo* findOperation(std::string_view op) const;
    [[nodiscard]] bool isA(const TypeInfo& other) const;
};

// Record types (plain structs listed inside a component field) describe their fields
// with the same builder shape.
struct RecordInfo {
    std::vector<FieldInfo> fields;
};

template <class T> class TypeBuilder;
template <class R> class RecordBuilder;

class Registry {
public:
    static Registry& instance();

    // Registers T under `name`. Registering the same type again returns the same entry.
    template <class T> TypeBuilder<T> add(std::string name);
    [[nodiscard]] const TypeInfo* find(std::string_view name) const;
    [[nodiscard]] const TypeInfo* find(std::type_index type) const;
    template <class T> [[nodiscard]] const TypeInfo* of() const { return find(typeid(T)); }
    [[nodiscard]] std::vector<const TypeInfo*> all() const;

    TypeInfo& entry(std::string name, std::type_index type);

private:
    std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> byName_;
    std::map<std::type_index, TypeInfo*> byType_;
};

// A type's name for people: its registered name, else the demangled C++ name.
[[nodiscard]] std::string readableTypeName(const std::type_info& type);

namespace detail {
// The registered entry of a type, or nullptr.
const TypeInfo* typeInfoFor(std::type_index type);
} // namespace detail

} // namespace engine
