// Light: a directional light (a sun) shining along its object's forward (+Z) axis. The
// first enabled light with shadows casts the shadow map.
#pragma once

#include "engine/core/object/Component.hpp"
#include "engine/core/object/Listed.hpp"

#include <glm/glm.hpp>

#include <array>
#include <string_view>
#include <utility>

namespace engine {

enum class LightShadows { None, Hard, Soft };

template <class E> struct EnumNames;
template <> struct EnumNames<LightShadows> {
    static constexpr std::array<std::pair<std::string_view, LightShadows>, 3> values{
        {{"None", LightShadows::None}, {"Hard", LightShadows::Hard}, {"Soft", LightShadows::Soft}}};
};

class RenderSystem;

// Listed with the engine's RenderSystem while enabled.
class Light : public Listed<Light, RenderSystem> {
public:
    glm::vec4 color{1, 0.956f, 0.84f, 1}; // warm sunlight
    float intensity = 1;                  // multiplies colour
    LightShadows shadows = LightShadows::Soft;
    float shadowStrength = 0.8f; // 0 no darkening .. 1 full

    // The direction the light travels, in world space (unit).
    [[nodiscard]] glm::vec3 direction() const;

    ~Light() override;
};

extern template class Listed<Light, RenderSystem>;

} // namespace engine
