/*
 * Turns the calls wired to an event into JSON and back, and carries them over when their owner is
 * copied. Reading checks each entry's keys, type and operation at once, but leaves object
 * references to callbacks given to the load context. Those callbacks write through raw pointers
 * into the list, so it must be neither resized nor moved until they have run.
 */
#include "engine/core/scene/EventFields.hpp"
#include "engine/core/scene/EventInternal.hpp"

#include "engine/assets/AssetFiles.hpp"

namespace engine {

namespace detail {

// The JSON type decides the argument's kind, and with it the overload: 3 gives an Int and 3.0 a
// Float. Integers are tested first because is_number() accepts them too. A null leaves the
// argument unset, as if the key were absent.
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
        // The variant must hold a Ref before its address is taken. Assigning another kind of value
        // later would leave the slot pointing at nothing valid.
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

// Returns an empty string or the first failure; entries read before the failure stay in `calls`.
// `dynamicKind` is the kind of value the event itself passes, None for a plain click.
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
        // Refusing unknown keys makes a misspelt "args" an error instead of a call that silently
        // runs without its argument.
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
        // An argument in the file must match an overload exactly: 1 doesn't fit an operation
        // taking a Float, but 1.0 does. Without one, an overload taking nothing or one taking the
        // event's value will do, so a toggle can wire an operation that takes only a Bool.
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
        call.resolved =
            resolveCall(*type, call.operation, kind == ArgKind::None ? dynamicKind : kind);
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
        // An unset argument writes no "arg" key, so the call takes the event's value again once
        // reloaded. Objects are written in the {"object": PATH} form that readArg expects.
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
    // Copies the resolved operation as well; it is shared, and still fits because the type and
    // operation names don't change.
    to = from;
    for (auto& c : to) {
        // Where the context knows a copy of the object, the reference moves to that copy;
        // otherwise it keeps pointing at the object the source uses. The target and an object
        // argument are mapped separately, so one may move while the other stays.
        if (GameObject* mapped = ctx.copyOf(c.target.get()))
            c.target = mapped;
        if (auto* r = std::get_if<Ref<GameObject>>(&c.arg))
            if (GameObject* mapped = ctx.copyOf(r->get()))
                *r = mapped;
    }
}

} // namespace detail

} // namespace engine
