// Template parts of the registry: TypeBuilder, RecordBuilder and operation adapters.
#pragma once

#include "engine/core/object/Behaviour.hpp"

#include <cassert>
#include <string_view>
#include <type_traits>

namespace engine {

namespace detail {

template <class P> struct ArgTraits;
template <> struct ArgTraits<int> {
    static constexpr ArgKind kind = ArgKind::Int;
    static int get(const Value& v) { return std::get<int>(v); }
};
template <> struct ArgTraits<float> {
    static constexpr ArgKind kind = ArgKind::Float;
    static float get(const Value& v) { return std::get<float>(v); }
};
template <> struct ArgTraits<bool> {
    static constexpr ArgKind kind = ArgKind::Bool;
    static bool get(const Value& v) { return std::get<bool>(v); }
};
template <> struct ArgTraits<std::string> {
    static constexpr ArgKind kind = ArgKind::Text;
    static std::string get(const Value& v) { return std::get<std::string>(v); }
};
template <> struct ArgTraits<std::string_view> {
    static constexpr ArgKind kind = ArgKind::Text;
    static std::string_view get(const Value& v) { return std::get<std::string>(v); }
};
template <class T> struct ArgTraits<Ref<T>> {
    static constexpr ArgKind kind = ArgKind::Object;
    static Ref<T> get(const Value& v) {
        GameObject* obj = std::get<Ref<GameObject>>(v).get();
        if constexpr (std::is_same_v<T, GameObject>)
            return obj;
        else
            return obj ? obj->getComponent<T>() : nullptr;
    }
};

template <class P> using ArgOf = ArgTraits<std::remove_cvref_t<P>>;

template <class T, class R, class... Args>
OperationInfo makeOperation(std::string name, R (T::*fn)(Args...)) {
    static_assert(sizeof...(Args) <= 1, "wired operations take at most one argument");
    OperationInfo op;
    op.name = std::move(name);
    if constexpr (std::is_same_v<R, Coroutine>) {
        static_assert(sizeof...(Args) == 0, "coroutine operations take no argument");
        static_assert(std::is_base_of_v<Behaviour, T>, "coroutines belong to a Behaviour");
        op.isCoroutine = true;
        op.routine = [fn](Component& c) { return (static_cast<T&>(c).*fn)(); };
        op.call = [fn](Component& c, const Value&) {
            T& t = static_cast<T&>(c);
            t.startCoroutine((t.*fn)());
        };
    } else if constexpr (sizeof...(Args) == 0) {
        op.call = [fn](Component& c, const Value&) { (static_cast<T&>(c).*fn)(); };
    } else {
        using P = std::tuple_element_t<0, std::tuple<Args...>>;
        op.arg = ArgOf<P>::kind;
        op.call = [fn](Component& c, const Value& v) {
            (static_cast<T&>(c).*fn)(ArgOf<P>::get(v));
        };
    }
    return op;
}

template <class Owner, class V> FieldInfo makeField(std::string name, V Owner::*member) {
    FieldInfo f;
    f.name = std::move(name);
    f.load = [member](void* owner, const Json& j, LoadContext& ctx) {
        return FieldCodec<V>::read(static_cast<Owner*>(owner)->*member, j, ctx);
    };
    f.save = [member](const void* owner) {
        return FieldCodec<V>::write(static_cast<const Owner*>(owner)->*member);
    };
    f.copy = [member](const void* from, void* to, const CopyContext& ctx) {
        FieldCodec<V>::copy(static_cast<const Owner*>(from)->*member,
                            static_cast<Owner*>(to)->*member, ctx);
    };
    return f;
}

// A field reached through a getter and setter (enabled, a property with side effects).
template <class Owner, class V>
FieldInfo makeProperty(std::string name, V (Owner::*getter)() const, void (Owner::*setter)(V)) {
    FieldInfo f;
    f.name = std::move(name);
    f.load = [getter, setter](void* owner, const Json& j, LoadContext& ctx) {
        auto* o = static_cast<Owner*>(owner);
        std::remove_cvref_t<V> v = (o->*getter)();
        auto e = FieldCodec<std::remove_cvref_t<V>>::read(v, j, ctx);
        if (e.empty())
            (o->*setter)(v);
        return e;
    };
    f.save = [getter](const void* owner) {
        return FieldCodec<std::remove_cvref_t<V>>::write(
            (static_cast<const Owner*>(owner)->*getter)());
    };
    f.copy = [getter, setter](const void* from, void* to, const CopyContext&) {
        (static_cast<Owner*>(to)->*setter)((static_cast<const Owner*>(from)->*getter)());
    };
    return f;
}

} // namespace detail

template <class T> class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    template <class V> TypeBuilder& field(std::string name, V T::*member) {
        info_.fields.push_back(detail::makeField<T, V>(std::move(name), member));
        return *this;
    }
    template <class V>
    TypeBuilder& property(std::string name, V (T::*getter)() const, void (T::*setter)(V)) {
        info_.fields.push_back(detail::makeProperty<T, V>(std::move(name), getter, setter));
        return *this;
    }
    template <class R, class... Args> TypeBuilder& op(std::string name, R (T::*fn)(Args...)) {
        info_.operations.push_back(detail::makeOperation<T>(std::move(name), fn));
        return *this;
    }
    // Inherits the fields and operations of the registered base B.
    template <class B> TypeBuilder& base() {
        static_assert(std::is_base_of_v<B, T>);
        info_.base = Registry::instance().of<B>();
        assert(info_.base && "register the base type before the derived one");
        return *this;
    }
    // At most one component of this type per object.
    TypeBuilder& disallowMultiple() {
        info_.disallowMultiple = true;
        return *this;
    }
    [[nodiscard]] TypeInfo& info() { return info_; }

private:
    TypeInfo& info_;
};

template <class T> TypeBuilder<T> Registry::add(std::string name) {
    static_assert(std::is_base_of_v<Component, T>, "only components are registered");
    TypeInfo& info = entry(std::move(name), typeid(T));
    info.hooks = hooksOf<T>();
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
        info.create = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
    return TypeBuilder<T>(info);
}

template <class R> class RecordBuilder {
public:
    explicit RecordBuilder(RecordInfo& info) : info_(info) {}
    template <class V> RecordBuilder& field(std::string name, V R::*member) {
        info_.fields.push_back(detail::makeField<R, V>(std::move(name), member));
        return *this;
    }

private:
    RecordInfo& info_;
};

namespace detail {
template <class R> const RecordInfo& recordInfo() {
    static const RecordInfo info = [] {
        RecordInfo i;
        RecordBuilder<R> b(i);
        R::reflect(b);
        return i;
    }();
    return info;
}
std::string readRecord(void* record, const RecordInfo& info, const Json& j, LoadContext& ctx);
Json writeRecord(const void* record, const RecordInfo& info);
} // namespace detail

// Plain records: JSON objects whose keys are the record's reflected fields.
template <class R> struct FieldCodec<R, std::enable_if_t<detail::HasReflect<R>::value>> {
    static std::string read(R& v, const Json& j, LoadContext& ctx) {
        return detail::readRecord(&v, detail::recordInfo<R>(), j, ctx);
    }
    static Json write(const R& v) { return detail::writeRecord(&v, detail::recordInfo<R>()); }
    static void copy(const R& from, R& to, const CopyContext& ctx) {
        for (const auto& f : detail::recordInfo<R>().fields)
            f.copy(&from, &to, ctx);
    }
};

} // namespace engine
