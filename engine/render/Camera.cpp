/*
 * Computes a camera's viewport, view and projection matrices, and conversions between screen
 * pixels and world space. The conversions repeat the projection's maths by hand instead of
 * inverting the matrix, so a change to the field of view clamp, the orthographic size or the
 * aspect must be made in both. All of them work from pixelRect() and the unscaled pose, in which
 * +Z points forward.
 */
#include "engine/render/Camera.hpp"

#include "engine/core/object/Transform.hpp"
#include "engine/platform/Screen.hpp"
#include "engine/render/RenderSystem.hpp"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Camera pose without scale: rotation columns and position.
glm::mat4 poseOf(const Transform& t) {
    // A quaternion that is not unit length would bring scale back into the matrix.
    glm::mat4 m = glm::mat4_cast(glm::normalize(t.rotation()));
    m[3] = glm::vec4(t.position(), 1);
    return m;
}

} // namespace

template class Listed<Camera, RenderSystem>;

Camera::~Camera() {
    // A subclass's onDisable may not have reached ours.
    leave();
}

Camera* Camera::main() {
    RenderSystem* r = RenderSystem::current();
    return r ? r->mainCamera() : nullptr;
}

std::vector<Camera*> Camera::allCameras() {
    RenderSystem* r = RenderSystem::current();
    return r ? r->camerasByDepth() : std::vector<Camera*>{};
}

glm::vec4 Camera::pixelRect() const {
    // The far edges are clipped to the screen: x 0.5 with width 1 on an 800 pixel screen gives x0
    // = 400, x1 = 800, so 400 pixels wide. The one pixel minimum keeps aspect() and the
    // conversions from dividing by zero.
    float w = float(Screen::width()), h = float(Screen::height());
    glm::vec4 r = glm::clamp(rect, glm::vec4(0), glm::vec4(1));
    float x0 = r.x * w, y0 = r.y * h;
    float x1 = std::min(1.0f, r.x + r.z) * w, y1 = std::min(1.0f, r.y + r.w) * h;
    return {x0, y0, std::max(1.0f, x1 - x0), std::max(1.0f, y1 - y0)};
}

float Camera::aspect() const {
    glm::vec4 r = pixelRect();
    return r.z / r.w;
}

glm::mat4 Camera::viewMatrix() const {
    // The flip turns +Z forward into the -Z forward that glm's right-handed projections expect.
    return glm::scale(glm::mat4(1), glm::vec3(1, 1, -1)) * glm::inverse(poseOf(transform()));
}

glm::mat4 Camera::projectionMatrix() const {
    float n = std::max(1e-4f, nearClipPlane);
    float f = std::max(n * 1.001f, farClipPlane);
    if (orthographic) {
        float hh = orthographicSize, hw = hh * aspect();
        return glm::ortho(-hw, hw, -hh, hh, n, f);
    }
    float fov = glm::radians(std::clamp(fieldOfView, 0.01f, 179.0f));
    return glm::perspective(fov, aspect(), n, f);
}

// screen.z is the depth along the camera's forward axis, not the distance from the eye.
glm::vec3 Camera::screenToWorldPoint(glm::vec3 screen) const {
    glm::vec4 r = pixelRect();
    float nx = (screen.x - r.x) / r.z * 2 - 1;
    float ny = (screen.y - r.y) / r.w * 2 - 1;
    float d = screen.z;
    glm::vec3 local;
    if (orthographic) {
        local = {nx * orthographicSize * aspect(), ny * orthographicSize, d};
    } else {
        float t = std::tan(glm::radians(std::clamp(fieldOfView, 0.01f, 179.0f)) / 2);
        local = {nx * t * aspect() * d, ny * t * d, d};
    }
    return glm::vec3(poseOf(transform()) * glm::vec4(local, 1));
}

glm::vec3 Camera::worldToScreenPoint(glm::vec3 world) const {
    glm::vec3 local = glm::vec3(glm::inverse(poseOf(transform())) * glm::vec4(world, 1));
    glm::vec4 r = pixelRect();
    float nx, ny;
    if (orthographic) {
        nx = local.x / (orthographicSize * aspect());
        ny = local.y / orthographicSize;
    } else {
        float t = std::tan(glm::radians(std::clamp(fieldOfView, 0.01f, 179.0f)) / 2);
        // Avoids dividing by zero in the camera's own plane. Points behind keep their negative
        // depth, so their x and y come out mirrored; callers can tell by the sign of the returned
        // z.
        float d = std::abs(local.z) < 1e-6f ? 1e-6f : local.z;
        nx = local.x / (t * aspect() * d);
        ny = local.y / (t * d);
    }
    return {r.x + (nx + 1) / 2 * r.z, r.y + (ny + 1) / 2 * r.w, local.z};
}

Ray Camera::screenPointToRay(glm::vec2 screen) const {
    glm::vec3 origin = screenToWorldPoint({screen, nearClipPlane});
    Ray ray;
    ray.origin = origin;
    if (orthographic) {
        ray.direction = glm::normalize(glm::vec3(poseOf(transform())[2]));
    } else {
        // Two points under the same pixel, one unit of depth apart, give the perspective
        // direction.
        glm::vec3 far = screenToWorldPoint({screen, nearClipPlane + 1});
        ray.direction = glm::normalize(far - origin);
    }
    return ray;
}

} // namespace engine
