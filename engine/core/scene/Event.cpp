#include "engine/core/scene/EventFields.hpp"

#include "engine/assets/AssetFiles.hpp"
#include "engine/core/base/Log.hpp"
#include "engine/core/object/CallbackGuard.hpp"

namespace engine {

namespace detail {

// A wired call's type and operation as found when the wiring was read. The operation is
// kept as its place in the type that declares it (the list may grow, moving its items),
// and checked at each call against what it was, so a type registered afresh since then
// sends the call back to the search by name.
struct ResolvedCall {
    const TypeInfo* type = nullptr;   // the named component type
    ArgKind argKind = ArgKind::None;  // the argument the call runs with (its own or the event's)
    const TypeInfo* holder = nullptr; // the type in `type`'s chain declaring the operation
    std::size_t index = 0;            // the operation's place in holder->operations
    ArgKind opArg = ArgKind::None;    // the argument the operation takes
    std::string callback;             // "wired call 'name'", for the callback guard

    [[nodiscard]] const TypeInfo* typeFor(const PersistentCall& call) const {
        return type->name == call.type ? type : nullptr;
    }
    [[nodiscard]] const OperationInfo* operationFor(const PersistentCall& call) const {
        if (index >= holder->operations.size())
            return nullptr;
        const OperationInfo& op = holder->operations[index];
        return op.name == call.operation && op.arg == opArg ? &op : nullptr;
    }
};

// The operation a call to `name` with an argument of `kind` runs on `type`: the overload
// taking that argument, else one taking none.
static const OperationInfo* chooseOperation(const TypeInfo& type, std::string_view name,
                                            ArgKind kind) {
    const OperationInfo* op = type.findOperation(name, kind);
    if (!op && kind != ArgKind::None)
        op = type.findOperation(name, ArgKind::None);
    return op;
}

static std::shared_ptr<const ResolvedCall> resolve(const TypeInfo& type,
                                                   const std::string& operation, ArgKind kind) {
    const OperationInfo* op = chooseOperation(type, operation, kind);
    if (!op)
        return nullptr;
    for (const TypeInfo* t = &type; t; t = t->base)
        for (std::size_t i = 0; i < t->operations.size(); ++i)
            if (&t->operations[i] == op)
                return std::make_shared<const ResolvedCall>(
                    ResolvedCall{&type, kind, t, i, op->arg, "wired call '" + operation + "'"});
    return nullptr;
}

static Component* findComponent(GameObject& target, const TypeInfo& type) {
    for (const auto& c : target.components())
        if (c->typeInfo() && c->typeInfo()->isA(type) && !target.isDestroyed())
            return c.get();
    return nullptr;
}

void runPersistentCall(const PersistentCall& call, const Value& dynamicArg) {
    GameObject* target = call.target.get();
    if (!target) {
        Log::warning("A wired call to " + call.type + "." + call.operation +
                     " has lost its target object.");
        return;
    }
    const ResolvedCall* resolved = call.resolved.get();
    const TypeInfo* type = resolved ? resolved->typeFor(call) : nullptr;
    if (!type) {
        resolved = nullptr;
        type = Registry::instance().find(call.type);
    }
    Component* c = type ? findComponent(*target, *type) : nullptr;
    if (!c) {
        Log::warning("A wired call to " + call.type + "." + call.operation + " found no " +
                     call.type + " on '" + target->path() + "'.");
        return;
    }
    // A call without its own argument takes the event's value when the operation wants one.
    const Value& arg = std::holds_alternative<std::monostate>(call.arg) ? dynamicArg : call.arg;
    // What was resolved holds for a component of the named type itself; one of a derived
    // type may declare its own overload, so its operation is searched for by name.
    const OperationInfo* op =
        resolved && c->typeInfo() == resolved->type && kindOf(arg) == resolved->argKind
            ? resolved->operationFor(call)
            : nullptr;
    if (!op) {
        resolved = nullptr;
        op = chooseOperation(*c->typeInfo(), call.operation, kindOf(arg));
    }
    if (!op) {
        Log::warning("A wired call names " + call.type + "." + call.operation +
                     ", which takes no " + kindName(kindOf(arg)) + " argument.");
        return;
    }
    Value given = op->arg == ArgKind::None ? Value{} : arg;
    std::string named;
    if (!resolved)
        named = "wired call '" + call.operation + "'";
    CallbackGuard::guarded(*c, resolved ? resolved->callback.c_str() : named.c_str(),
                           [&] { op->call(*c, given); });
}

static std::string readArg(PersistentCall& call, const Json& j, LoadContext& ctx) {
    if (j.is_string())
        call.arg = j.get<std::string>();
    else if (j.is_boolean())
        call.arg = j.get<bool>();
    else if (j.is_number_integer())
        call.arg = j.get<int>();
    else if (j.is_number())
        call.arg = j.get<float>();
    else if (j.is_object() && j.contains("object") && j["object"].is_string()) {
        call.arg = Ref<GameObject>();
        auto* slot = &std::get<Ref<GameObject>>(call.arg);
        ctx.deferReference(j["object"].get<std::string>(), [slot](GameObject& o) {
            *slot = &o;
            return std::string();
        });
    } else if (!j.is_null())
        return ctx.fail(typeError("text, a number, a boolean or {\"object\": PATH}", j));
    return {};
}

std::string readPersistentCalls(std::vector<PersistentCall>& calls, const Json& j, LoadContext& ctx,
                                ArgKind dynamicKind) {
    if (!j.is_array())
        return ctx.fail(typeError("a list of calls", j));
    calls.clear();
    // Reserved up front: deferred references point into these elements.
    calls.reserve(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) {
        LoadContext::Scope scope(ctx, std::to_string(i));
        const Json& cj = j[i];
        if (!cj.is_object())
            return ctx.fail(typeError("a call object", cj));
        for (const char* key : {"target", "type", "call"})
            if (!cj.contains(key) || !cj[key].is_string()) {
                LoadContext::Scope s(ctx, key);
                return ctx.fail(std::string("a wired call needs \"") + key + "\" as text");
            }
        for (const auto& [key, v] : cj.items())
            if (key != "target" && key != "type" && key != "call" && key != "arg") {
                LoadContext::Scope s(ctx, key);
                return ctx.fail("unknown key " + jsonExcerpt(key));
            }
        PersistentCall& call = calls.emplace_back();
        call.type = cj["type"].get<std::string>();
        call.operation = cj["call"].get<std::string>();
        const TypeInfo* type = Registry::instance().find(call.type);
        if (!type) {
            LoadContext::Scope s(ctx, "type");
            return ctx.fail("unknown component type " + jsonExcerpt(call.type));
        }
        if (cj.contains("arg")) {
            LoadContext::Scope s(ctx, "arg");
            if (auto e = readArg(call, cj["arg"], ctx); !e.empty())
                return e;
        }
        ArgKind kind = kindOf(call.arg);
        bool found = type->findOperation(call.operation, kind) ||
                     (kind == ArgKind::None && dynamicKind != ArgKind::None &&
                      type->findOperation(call.operation, dynamicKind));
        if (!found) {
            LoadContext::Scope s(ctx, "call");
            return ctx.fail(call.type + " has no operation " + jsonExcerpt(call.operation) +
                            " taking " +
                            (kind == ArgKind::None ? std::string("no argument")
                                                   : std::string("a ") + kindName(kind)));
        }
        // A call without its own argument runs with the event's value.
        call.resolved = resolve(*type, call.operation, kind == ArgKind::None ? dynamicKind : kind);
        auto* slot = &call.target;
        ctx.deferReference(cj["target"].get<std::string>(), [slot](GameObject& o) {
            *slot = &o;
            return std::string();
        });
    }
    return {};
}

Json writePersistentCalls(const std::vector<PersistentCall>& calls) {
    Json a = Json::array();
    for (const auto& c : calls) {
        Json j = {{"target", c.target ? c.target->path() : std::string()},
                  {"type", c.type},
                  {"call", c.operation}};
        std::visit(
            [&](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, Ref<GameObject>>)
                    j["arg"] = {{"object", v ? v->path() : std::string()}};
                else if constexpr (!std::is_same_v<V, std::monostate>)
                    j["arg"] = v;
            },
            c.arg);
        a.push_back(std::move(j));
    }
    return a;
}

void copyPersistentCalls(const std::vector<PersistentCall>& from, std::vector<PersistentCall>& to,
                         const CopyContext& ctx) {
    to = from;
    for (auto& c : to) {
        if (GameObject* mapped = ctx.copyOf(c.target.get()))
            c.target = mapped;
        if (auto* r = std::get_if<Ref<GameObject>>(&c.arg))
            if (GameObject* mapped = ctx.copyOf(r->get()))
                *r = mapped;
    }
}

} // namespace detail

} // namespace engine
