#include "engine/core/scene/Event.hpp"
#include "engine/core/scene/EventInternal.hpp"

#include "engine/core/base/Log.hpp"
#include "engine/core/object/CallbackGuard.hpp"

namespace engine {

namespace detail {

const TypeInfo* ResolvedCall::typeFor(const PersistentCall& call) const {
    return type->name == call.type ? type : nullptr;
}

const OperationInfo* ResolvedCall::operationFor(const PersistentCall& call) const {
    if (index >= holder->operations.size())
        return nullptr;
    const OperationInfo& op = holder->operations[index];
    return op.name == call.operation && op.arg == opArg ? &op : nullptr;
}

// The operation a call to `name` with an argument of `kind` runs on `type`: the overload
// taking that argument, else one taking none.
static const OperationInfo* chooseOperation(const TypeInfo& type, std::string_view name,
                                            ArgKind kind) {
    const OperationInfo* op = type.findOperation(name, kind);
    if (!op && kind != ArgKind::None)
        op = type.findOperation(name, ArgKind::None);
    return op;
}

std::shared_ptr<const ResolvedCall> resolveCall(const TypeInfo& type, const std::string& operation,
                                                ArgKind kind) {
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

} // namespace detail

} // namespace engine
