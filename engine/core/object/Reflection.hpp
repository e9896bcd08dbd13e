// The type registry: each component type's name, fields (for scene files and the
// inspector) and public operations (for named operations and button wiring).
//
// A component type registers once with
//     registry.add<Manager>("match.Manager")
//         .field("timeInSeconds", &Manager::timeInSeconds)
//         .op("StartTimer", &Manager::StartTimer);
// Fields are read from JSON through FieldCodec<T>, which knows plain values, GLM vectors,
// enums (EnumNames<E>), lists, plain records (a static reflect(RecordBuilder<R>&)),
// Ref<T> paths and asset references.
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

// Which per-frame hooks T overrides, found at compile time.
template <class T> constexpr unsigned hooksOf();

} // namespace engine

#include "engine/core/object/FieldCodec.hpp"
#include "engine/core/object/Reflection.inl"
