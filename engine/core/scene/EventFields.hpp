// EventFields: how a button's or a toggle's wired calls read from and write to scene
// files. Included by the files that register event fields.
#pragma once

#include "engine/core/object/Reflection.hpp"
#include "engine/core/scene/Event.hpp"

namespace engine {

namespace detail {
std::string readPersistentCalls(std::vector<PersistentCall>& calls, const Json& j, LoadContext& ctx,
                                ArgKind dynamicKind);
Json writePersistentCalls(const std::vector<PersistentCall>& calls);
void copyPersistentCalls(const std::vector<PersistentCall>& from, std::vector<PersistentCall>& to,
                         const CopyContext& ctx);
} // namespace detail

template <class... Args> struct FieldCodec<Event<Args...>> {
    static constexpr ArgKind dynamicKind() {
        if constexpr (sizeof...(Args) == 0)
            return ArgKind::None;
        else
            return detail::ArgOf<std::tuple_element_t<0, std::tuple<Args...>>>::kind;
    }
    static std::string read(Event<Args...>& e, const Json& j, LoadContext& ctx) {
        return detail::readPersistentCalls(e.persistentCalls(), j, ctx, dynamicKind());
    }
    static Json write(const Event<Args...>& e) {
        return detail::writePersistentCalls(e.persistentCalls());
    }
    static void copy(const Event<Args...>& from, Event<Args...>& to, const CopyContext& ctx) {
        detail::copyPersistentCalls(from.persistentCalls(), to.persistentCalls(), ctx);
    }
};

} // namespace engine
