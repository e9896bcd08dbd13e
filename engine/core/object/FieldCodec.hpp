// FieldCodec<T>: how a field of type T is read from a scene file, written back and copied
// when a live object is instantiated. Specialise it for new field types.
#pragma once

#include "engine/assets/AssetFiles.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/LoadContext.hpp"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include <array>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

using Json = nlohmann::json;

// Enable lets a specialisation select a whole family of types by a trait. In the codecs below,
// read returns an empty string on success and the error text otherwise, and callers test for
// emptiness.
template <class T, class Enable = void> struct FieldCodec; // no codec: not a field type

// Enums list their names: template <> struct EnumNames<Mode> { static constexpr
// std::array<std::pair<std::string_view, Mode>, 2> values{{{"Force", Mode::Force}, ...}}; };
template <class E> struct EnumNames;

template <class R> class RecordBuilder;

namespace detail {
std::string typeError(const char* wanted, const Json& got);
// True when T has a static reflect that accepts a RecordBuilder<T>&. The call is only named inside
// decltype and never run, so the forward declaration above is enough.
template <class T, class = void> struct HasReflect : std::false_type {};
template <class T>
struct HasReflect<T, std::void_t<decltype(T::reflect(std::declval<RecordBuilder<T>&>()))>>
    : std::true_type {};
// EnumNames has no general definition, so for an enum without a specialisation the lookup of
// values fails quietly and this stays false.
template <class T, class = void> struct HasEnumNames : std::false_type {};
template <class T>
struct HasEnumNames<T, std::void_t<decltype(EnumNames<T>::values)>> : std::true_type {};
} // namespace detail

// Plain copy for value types.
template <class T> struct ValueCopy {
    // The context goes unused because a plain value means the same in the copy as in the source;
    // only references need redirecting.
    static void copy(const T& from, T& to, const CopyContext&) { to = from; }
};

template <> struct FieldCodec<bool> : ValueCopy<bool> {
    static std::string read(bool& v, const Json& j, LoadContext& ctx) {
        if (!j.is_boolean())
            return ctx.fail(detail::typeError("a boolean", j));
        v = j.get<bool>();
        return {};
    }
    static Json write(const bool& v) { return v; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>>
    : ValueCopy<T> {
    static std::string read(T& v, const Json& j, LoadContext& ctx) {
        // 3 is accepted but 3.0 is refused, since the JSON library keeps it as a floating-point
        // number.
        if (!j.is_number_integer())
            return ctx.fail(detail::typeError("an integer", j));
        v = j.get<T>();
        return {};
    }
    static Json write(const T& v) { return v; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> : ValueCopy<T> {
    static std::string read(T& v, const Json& j, LoadContext& ctx) {
        // Whole numbers pass too, so 2 reads as 2.0.
        if (!j.is_number())
            return ctx.fail(detail::typeError("a number", j));
        v = j.get<T>();
        return {};
    }
    static Json write(const T& v) { return v; }
};

template <> struct FieldCodec<std::string> : ValueCopy<std::string> {
    static std::string read(std::string& v, const Json& j, LoadContext& ctx) {
        if (!j.is_string())
            return ctx.fail(detail::typeError("a string", j));
        v = j.get<std::string>();
        return {};
    }
    static Json write(const std::string& v) { return v; }
};

namespace detail {
// Writes straight into out as it goes: for [1, 2, "x"] with N = 3, the first two floats are
// already replaced when the third is refused. A wrong length is refused before anything is
// written.
template <int N> std::string readFloats(float* out, const Json& j, LoadContext& ctx) {
    if (!j.is_array() || j.size() != N)
        return ctx.fail("expected a list of " + std::to_string(N) + " numbers, got " +
                        std::string(jsonExcerpt(j)));
    for (int i = 0; i < N; ++i) {
        if (!j[i].is_number())
            return ctx.fail("expected a list of " + std::to_string(N) + " numbers, got " +
                            std::string(jsonExcerpt(j)));
        out[i] = j[i].get<float>();
    }
    return {};
}
} // namespace detail

template <glm::length_t N>
struct FieldCodec<glm::vec<N, float, glm::defaultp>>
    : ValueCopy<glm::vec<N, float, glm::defaultp>> {
    using V = glm::vec<N, float, glm::defaultp>;
    static std::string read(V& v, const Json& j, LoadContext& ctx) {
        // Passing the address of the first component relies on glm storing x, y, z, w one after
        // another as floats.
        return detail::readFloats<N>(&v[0], j, ctx);
    }
    static Json write(const V& v) {
        Json a = Json::array();
        for (glm::length_t i = 0; i < N; ++i)
            a.push_back(v[i]);
        return a;
    }
};

// Rotations are written as Euler angles in degrees.
template <> struct FieldCodec<glm::quat> : ValueCopy<glm::quat> {
    static std::string read(glm::quat& q, const Json& j, LoadContext& ctx);
    static Json write(const glm::quat& q);
};

template <class E> struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> : ValueCopy<E> {
    static std::string read(E& v, const Json& j, LoadContext& ctx) {
        static_assert(detail::HasEnumNames<E>::value, "enum fields need an EnumNames<E>");
        if (j.is_string()) {
            // Names must match exactly, including case. If none does, the error lists every valid
            // name, to help whoever edits the scene file.
            for (const auto& [name, value] : EnumNames<E>::values)
                if (name == j.get<std::string>()) {
                    v = value;
                    return {};
                }
            std::string names;
            for (const auto& [name, value] : EnumNames<E>::values)
                names += (names.empty() ? "" : ", ") + std::string(name);
            return ctx.fail("unknown value " + jsonExcerpt(j) + " (one of " + names + ")");
        }
        // A number is taken as the enum's underlying value without looking it up among the names;
        // write produces this form for values that have no name.
        if (j.is_number_integer()) {
            v = E(j.get<int>());
            return {};
        }
        return ctx.fail(detail::typeError("an enum name", j));
    }
    static Json write(const E& v) {
        for (const auto& [name, value] : EnumNames<E>::values)
            if (value == v)
                return std::string(name);
        return int(v);
    }
};

template <class T> struct FieldCodec<std::vector<T>> {
    static std::string read(std::vector<T>& v, const Json& j, LoadContext& ctx) {
        if (!j.is_array())
            return ctx.fail(detail::typeError("a list", j));
        v.clear();
        // The list gets its full size before any element is read and must not be resized
        // afterwards while loading. A Ref element hands its own address to a deferred callback,
        // and growing the vector step by step would move the elements and leave that address
        // dangling. Clearing first makes every element start from its default instead of an old
        // value.
        v.resize(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) {
            LoadContext::Scope scope(ctx, std::to_string(i));
            // The first bad element ends the read; those after it keep their defaults.
            if (auto e = FieldCodec<T>::read(v[i], j[i], ctx); !e.empty())
                return e;
        }
        return {};
    }
    static Json write(const std::vector<T>& v) {
        Json a = Json::array();
        for (const auto& e : v)
            a.push_back(FieldCodec<T>::write(e));
        return a;
    }
    static void copy(const std::vector<T>& from, std::vector<T>& to, const CopyContext& ctx) {
        to.resize(from.size());
        // Each element goes through its own codec rather than a vector assignment, so references
        // inside a list are redirected to the copied objects as well.
        for (std::size_t i = 0; i < from.size(); ++i)
            FieldCodec<T>::copy(from[i], to[i], ctx);
    }
};

// References are scene paths; they resolve to the component of the field's type on the
// object at that path (or the object itself for Ref<GameObject>).
template <class T> struct FieldCodec<Ref<T>> {
    static std::string read(Ref<T>& v, const Json& j, LoadContext& ctx) {
        // Emptied first, so a null, a wrong type or a path that fails to resolve leaves no earlier
        // target behind.
        v.reset();
        if (j.is_null())
            return {};
        if (!j.is_string())
            return ctx.fail(detail::typeError("an object path", j));
        Ref<T>* target = &v;
        // The path is only handed over here, because the object it names may not exist yet while
        // fields are being read. The callback keeps a pointer to the field itself, so the field
        // must stay at its address until references are resolved. Text returned by the callback is
        // the error, and an empty string means success.
        ctx.deferReference(j.get<std::string>(), [target](GameObject& obj) -> std::string {
            if constexpr (std::is_same_v<T, GameObject>) {
                *target = &obj;
            } else {
                T* c = obj.getComponent<T>();
                if (!c)
                    return "object has no component of the field's type";
                *target = c;
            }
            return {};
        });
        return {};
    }
    // Only the object's path is stored, even for a component, because read finds the component
    // again from the field's type. A reference with no target becomes null, which read turns back
    // into an empty one.
    static Json write(const Ref<T>& v) {
        if (T* t = v.get()) {
            if constexpr (std::is_same_v<T, GameObject>)
                return t->path();
            else
                return t->gameObject().path();
        }
        return nullptr;
    }
    static void copy(const Ref<T>& from, Ref<T>& to, const CopyContext& ctx) {
        // Starts with the source's target and changes it only if that object was copied too. If A
        // and its child B are copied, a reference from A to B leads to the new B, while one to an
        // object outside the copy still points at the original.
        to = from;
        T* t = from.get();
        if (!t)
            return;
        if constexpr (std::is_same_v<T, GameObject>) {
            if (GameObject* c = ctx.copyOf(t))
                to = c;
        } else {
            GameObject* copy = ctx.copyOf(&t->gameObject());
            if (!copy)
                return;
            // Same position among the components of the copied object.
            const auto& src = t->gameObject().components();
            // Matching by position rather than by type keeps apart two components of the same type
            // on one object: a target at index 2 maps to index 2 of the copy. Both sizes bound the
            // loop because the copy may hold fewer components.
            for (std::size_t i = 0; i < src.size() && i < copy->components().size(); ++i)
                if (src[i].get() == t)
                    to = dynamic_cast<T*>(copy->components()[i].get());
        }
    }
};

} // namespace engine
