/*
 * Stores each transform's pose relative to its parent and works out world values by composing up
 * the parent chain. Setters write the local fields and call touched(), which takes a new number
 * from one shared counter. World getters compare version(), the highest number on the chain, with
 * the stamp beside their kept value and recompute when the two differ. World setters go the other
 * way: they bring the given value into the parent's space and store it as a local one, so a world
 * value is derived and not the source of truth.
 */
#include "engine/core/object/Transform.hpp"

#include "engine/core/base/Math.hpp"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/matrix_decompose.hpp>

#include <algorithm>
#include <cmath>

namespace engine {

// What a transform changes of its object is defined in GameObject.cpp, and reparenting,
// which can move an object to another scene, in Scene.cpp: this file stands below both.

// ---- rotation helpers ----

glm::quat eulerToQuat(glm::vec3 d) {
    glm::vec3 r = glm::radians(d);
    glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
    glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
    glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    // The rightmost factor acts first. quatToEuler takes its formulas from this same product, so
    // the order must change in both places or neither.
    return glm::normalize(qy * qx * qz);
}

// Brings an angle into [0, 360): -90 gives 270 and 725 gives 5.
static float wrap360(float deg) {
    float w = std::fmod(deg, 360.0f);
    if (w < 0)
        w += 360.0f;
    // Snaps values just below a full turn to 0, so that a rounding error such as -0.00001 doesn't
    // read as 360.
    if (w >= 360.0f - 1e-4f)
        w = 0;
    return w;
}

glm::vec3 quatToEuler(glm::quat q) {
    glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // glm indexes a matrix by column first; R takes row, then column, as the formulas are usually
    // written.
    auto R = [&](int r, int c) { return m[c][r]; };
    // In the product Y * X * Z, row 1, column 2 is -sin(x), and the other two angles come from
    // entries scaled by cos(x). As asin stays within -90 to 90, the angles may differ from those
    // set: (100, 0, 0) comes back as (80, 180, 180), which is the same rotation.
    float sx = -R(1, 2);
    float x, y, z;
    if (std::abs(sx) < 0.99999f) {
        x = std::asin(sx);
        y = std::atan2(R(0, 2), R(2, 2));
        z = std::atan2(R(1, 0), R(1, 1));
    } else {
        // Near a pitch of 90 degrees cos(x) vanishes, and Y and Z turn about the same line, so
        // only their combination can be known. Z is fixed at 0 and Y takes the whole turn.
        x = sx > 0 ? glm::half_pi<float>() : -glm::half_pi<float>();
        y = std::atan2(-R(2, 0), R(0, 0));
        z = 0;
    }
    glm::vec3 d = glm::degrees(glm::vec3(x, y, z));
    return {wrap360(d.x), wrap360(d.y), wrap360(d.z)};
}

// The axis may have any length; one too short to normalize gives the identity instead of a
// division by zero.
glm::quat angleAxis(float degrees, glm::vec3 axis) {
    float len = glm::length(axis);
    if (len < 1e-8f)
        return glm::quat(1, 0, 0, 0);
    return glm::angleAxis(glm::radians(degrees), axis / len);
}

// ---- transform ----

static std::uint64_t versionCounter = 1;

// The counter is shared so that a change anywhere on a chain raises its maximum. With separate
// counters, a child going from 3 to 4 under a parent at 9 would leave version() at 9 and its kept
// world values stale.
void Transform::touched() {
    version_ = ++versionCounter;
}

void Transform::setLocalPosition(glm::vec3 p) {
    localPosition_ = p;
    touched();
}

void Transform::setLocalRotation(glm::quat q) {
    // Normalized so that repeated small turns don't let rounding build up and the quaternion
    // remains a pure rotation.
    localRotation_ = glm::normalize(q);
    touched();
}

void Transform::setLocalScale(glm::vec3 s) {
    localScale_ = s;
    touched();
}

glm::vec3 Transform::localEulerAngles() const {
    return quatToEuler(localRotation_);
}
void Transform::setLocalEulerAngles(glm::vec3 d) {
    setLocalRotation(eulerToQuat(d));
}

namespace {
// `value` as kept at `stamp`, or made again by `make` when the version moved on.
template <class T, class Make>
T kept(T& value, std::uint64_t& stamp, std::uint64_t version, Make make) {
    // Stamps start at 0 and versions at 1, so the first query computes the value.
    if (stamp != version) {
        value = make();
        stamp = version;
    }
    return value;
}
} // namespace

glm::mat4 Transform::localToWorldMatrix() const {
    return kept(worldMatrix_, matrixStamp_, version(), [this] {
        // Scale acts first, then rotation, then translation, and last the parent's matrix. The
        // parent's matrix is itself kept, so moving a leaf rebuilds only the leaf's own.
        glm::mat4 local = glm::translate(glm::mat4(1), localPosition_) *
                          glm::mat4_cast(localRotation_) * glm::scale(glm::mat4(1), localScale_);
        return parent_ ? parent_->localToWorldMatrix() * local : local;
    });
}

// Needs a non-zero scale on each axis up the chain, since a matrix with a zero factor has no
// inverse.
glm::mat4 Transform::worldToLocalMatrix() const {
    return glm::inverse(localToWorldMatrix());
}

// Goes through the parent's matrix, because a transform's own rotation and scale don't move its
// origin. Under an unrotated parent at (10, 0, 0) with scale 2, local (1, 0, 0) lies at (12, 0,
// 0).
glm::vec3 Transform::position() const {
    return parent_ ? glm::vec3(parent_->localToWorldMatrix() * glm::vec4(localPosition_, 1))
                   : localPosition_;
}

void Transform::setPosition(glm::vec3 p) {
    localPosition_ = parent_ ? glm::vec3(parent_->worldToLocalMatrix() * glm::vec4(p, 1)) : p;
    touched();
}

glm::quat Transform::rotation() const {
    if (!parent_)
        return localRotation_;
    return kept(worldRotation_, rotationStamp_, version(),
                [this] { return parent_->rotation() * localRotation_; });
}

void Transform::setRotation(glm::quat q) {
    // World rotation is parent * local, so the parent's inverse goes on the left to leave the
    // local part.
    localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * q : q);
    touched();
}

glm::vec3 Transform::eulerAngles() const {
    return quatToEuler(rotation());
}
void Transform::setEulerAngles(glm::vec3 d) {
    setRotation(eulerToQuat(d));
}

// Multiplies factors axis by axis and ignores rotations between levels: a child turned 90 degrees
// under a parent scaled (2, 1, 1) still reports 2 on x.
glm::vec3 Transform::lossyScale() const {
    if (!parent_)
        return localScale_;
    return kept(worldScale_, scaleStamp_, version(),
                [this] { return parent_->lossyScale() * localScale_; });
}

glm::vec3 Transform::forward() const {
    return rotation() * glm::vec3(0, 0, 1);
}
glm::vec3 Transform::right() const {
    return rotation() * glm::vec3(1, 0, 0);
}
glm::vec3 Transform::up() const {
    return rotation() * glm::vec3(0, 1, 0);
}

glm::vec3 Transform::transformPoint(glm::vec3 p) const {
    return glm::vec3(localToWorldMatrix() * glm::vec4(p, 1));
}
glm::vec3 Transform::inverseTransformPoint(glm::vec3 p) const {
    return glm::vec3(worldToLocalMatrix() * glm::vec4(p, 1));
}
// Uses the rotation alone, so unlike transformPoint it keeps the vector's length and ignores
// position and scale.
glm::vec3 Transform::transformDirection(glm::vec3 d) const {
    return rotation() * d;
}
glm::vec3 Transform::inverseTransformDirection(glm::vec3 d) const {
    return glm::inverse(rotation()) * d;
}

void Transform::translate(glm::vec3 delta, Space space) {
    // The delta is turned but not scaled, so a step of 1 covers one world unit even under a scaled
    // parent.
    if (space == Space::Self)
        delta = rotation() * delta;
    setPosition(position() + delta);
}

void Transform::rotate(glm::vec3 axis, float degrees, Space space) {
    if (glm::length(axis) < 1e-8f)
        return;
    glm::quat r = angleAxis(degrees, axis);
    // A turn multiplied on the right acts about the transform's own axes, one on the left about
    // the world's.
    if (space == Space::Self)
        setLocalRotation(localRotation_ * r);
    else
        setRotation(r * rotation());
}

void Transform::rotate(glm::vec3 euler, Space space) {
    glm::quat r = eulerToQuat(euler);
    if (space == Space::Self)
        setLocalRotation(localRotation_ * r);
    else
        setRotation(r * rotation());
}

void Transform::rotateAround(glm::vec3 point, glm::vec3 axis, float degrees) {
    if (glm::length(axis) < 1e-8f)
        return;
    glm::quat r = angleAxis(degrees, axis);
    glm::vec3 p = position();
    // The offset from the pivot is turned first, then the orientation by the same amount. Turning
    // (1, 0, 0) by 90 degrees about Y through the origin gives (0, 0, -1).
    setPosition(point + r * (p - point));
    setRotation(r * rotation());
}

void Transform::lookAt(glm::vec3 target, glm::vec3 worldUp) {
    glm::vec3 dir = target - position();
    if (glm::length(dir) < 1e-8f)
        return;
    dir = glm::normalize(dir);
    // An up vector parallel to the direction fixes no sideways axis, as when looking straight up
    // with the default worldUp; +Z then stands in.
    glm::vec3 up = glm::length(glm::cross(worldUp, dir)) < 1e-6f ? glm::vec3(0, 0, 1) : worldUp;
    // quatLookAtLH points +Z at the direction, as our forward is +Z.
    setRotation(glm::quatLookAtLH(dir, up));
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_)
        t = t->parent_;
    return *t;
}

// Matches one path segment per round against direct children: "A/B" looks for A here, then B under
// A. The first of equally named siblings wins, and an empty path gives this transform itself.
Transform* Transform::find(std::string_view path) const {
    const Transform* t = this;
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view name = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : t->children_)
            if (c->name() == name) {
                next = c;
                break;
            }
        if (!next)
            return nullptr;
        t = next;
        if (slash == std::string_view::npos)
            break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<Transform*>(t);
}

// A transform without a parent gives 0, whatever its place among the scene's roots.
std::size_t Transform::siblingIndex() const {
    if (!parent_)
        return 0;
    auto& s = parent_->children_;
    return std::size_t(std::find(s.begin(), s.end(), this) - s.begin());
}

// The walk starts at this transform, so it counts as a child of itself.
bool Transform::isChildOf(const Transform& other) const {
    for (const Transform* p = this; p; p = p->parent_)
        if (p == &other)
            return true;
    return false;
}

} // namespace engine
