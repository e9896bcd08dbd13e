// AnimationController: a scene field naming an animation description, "anim:character"
// (assets/anim/character.json). A missing or broken description is logged as an error
// and leaves the field empty but named; the scene still loads. The field's codec is in
// AnimFields.hpp.
#pragma once

#include "engine/anim/AnimationDescription.hpp"

#include <memory>
#include <string>
#include <string_view>

namespace engine {

class AnimationController {
public:
    AnimationController() = default;
    AnimationController(std::string name, std::shared_ptr<const AnimationDescription> d)
        : name_(std::move(name)), description_(std::move(d)) {}

    // Loads assets/anim/<name>.json (shared between users); an error is logged once per
    // load and gives a controller without a description.
    static AnimationController load(std::string_view name);

    [[nodiscard]] const std::string& name() const { return name_; }
    [[nodiscard]] const AnimationDescription* description() const { return description_.get(); }
    [[nodiscard]] explicit operator bool() const { return bool(description_); }

private:
    std::string name_;
    std::shared_ptr<const AnimationDescription> description_;
};

} // namespace engine
