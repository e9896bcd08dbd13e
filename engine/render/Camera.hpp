// Camera: a perspective (or orthographic) view along its object's forward (+Z) axis,
// with +X to the right of the picture and +Y up. Screen points are pixels from the
// bottom-left corner of the window, y up; depths are world units along the view axis.
#pragma once

#include "engine/core/base/Ray.hpp"
#include "engine/core/object/Component.hpp"
#include "engine/core/object/Listed.hpp"

#include <glm/glm.hpp>

#include <array>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

// What a camera paints before the scene: the sky gradient of RenderSettings, a solid
// colour, only the depth buffer (drawing over the cameras before it), or nothing.
enum class CameraClear { Skybox, SolidColor, Depth, Nothing };

template <class E> struct EnumNames;
template <> struct EnumNames<CameraClear> {
    static constexpr std::array<std::pair<std::string_view, CameraClear>, 4> values{
        {{"Skybox", CameraClear::Skybox},
         {"SolidColor", CameraClear::SolidColor},
         {"Depth", CameraClear::Depth},
         {"Nothing", CameraClear::Nothing}}};
};

class RenderSystem;

// Listed with the engine's RenderSystem while enabled.
class Camera : public Listed<Camera, RenderSystem> {
public:
    float fieldOfView = 60;     // vertical, degrees
    float nearClipPlane = 0.3f; // world units
    float farClipPlane = 1000;  // world units
    float depth = 0;            // cameras draw in ascending depth
    CameraClear clearFlags = CameraClear::Skybox;
    glm::vec4 backgroundColor{0.19f, 0.30f, 0.47f, 1}; // for SolidColor
    bool orthographic = false;
    float orthographicSize = 5; // half the view's height, world units
    glm::vec4 rect{0, 0, 1, 1}; // viewport: x, y, width, height as parts of the screen

    // The running engine's first enabled camera on an active object tagged "MainCamera",
    // in scene order (kept objects first), or nullptr.
    [[nodiscard]] static Camera* main();
    // The running engine's enabled cameras on active objects, in ascending depth (ties
    // in scene order).
    [[nodiscard]] static std::vector<Camera*> allCameras();

    // The viewport in pixels: x, y from the bottom-left, width, height.
    [[nodiscard]] glm::vec4 pixelRect() const;
    [[nodiscard]] float aspect() const;
    // World to view: the camera at the origin looking down -Z, as OpenGL expects. The
    // picture keeps +X of the camera on the right, so this matrix mirrors.
    [[nodiscard]] glm::mat4 viewMatrix() const;
    [[nodiscard]] glm::mat4 projectionMatrix() const;

    // Screen point (x, y in pixels, z = depth along the view axis) to a world point.
    [[nodiscard]] glm::vec3 screenToWorldPoint(glm::vec3 screen) const;
    // World point to screen (x, y in pixels, z = depth along the view axis; negative
    // behind the camera).
    [[nodiscard]] glm::vec3 worldToScreenPoint(glm::vec3 world) const;
    // The ray from the near plane through a screen point, away from the camera.
    [[nodiscard]] Ray screenPointToRay(glm::vec2 screen) const;

    ~Camera() override;
};

extern template class Listed<Camera, RenderSystem>;

} // namespace engine
