/*
 * Builds controllers from animation names and converts them to and from scene JSON. A description
 * that fails to load does not fail the field: the controller keeps its name, so write() still
 * gives the reference back.
 */
#include "engine/anim/AnimationController.hpp"

#include "engine/anim/AnimFields.hpp"
#include "engine/core/base/Log.hpp"
#include "engine/core/object/LoadContext.hpp"

namespace engine {

AnimationController AnimationController::load(std::string_view name) {
    AnimationDescription::Parsed p = AnimationDescription::load(name);
    if (!p.description) {
        Log::error("Animation \"anim:" + std::string(name) + "\" did not load: " + p.error);
        return AnimationController(std::string(name), nullptr);
    }
    return AnimationController(std::string(name), p.description);
}

std::string FieldCodec<AnimationController>::read(AnimationController& v, const Json& j,
                                                  LoadContext& ctx) {
    if (j.is_null()) {
        v = {};
        return {};
    }
    if (!j.is_string())
        return ctx.fail(detail::typeError("an animation name (\"anim:NAME\")", j));
    std::string name = j.get<std::string>();
    // The prefix is optional, so "anim:character" and "character" both give "character", while
    // "anim:" alone leaves nothing and is refused. A field without an animation is written as
    // null.
    if (name.rfind("anim:", 0) == 0)
        name = name.substr(5);
    if (name.empty())
        return ctx.fail("an animation name after \"anim:\"");
    v = AnimationController::load(name);
    return {};
}

Json FieldCodec<AnimationController>::write(const AnimationController& v) {
    if (v.name().empty())
        return nullptr;
    return "anim:" + v.name();
}

} // namespace engine
