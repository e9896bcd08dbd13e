#include "engine/ui/RectTransform.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/ui/Canvas.hpp"

#include <glm/gtc/matrix_transform.hpp>

namespace engine {

namespace {

// A root canvas: a Canvas with no Canvas above it.
const Canvas* rootCanvasOn(const GameObject& o) {
    const Canvas* c = o.getComponent<Canvas>();
    if (!c)
        return nullptr;
    for (const Transform* t = o.transform().parent(); t; t = t->parent())
        if (t->gameObject().getComponent<Canvas>())
            return nullptr;
    return c;
}

glm::vec2 anchorOffset(const RectTransform& rt, const RectFrame& parent) {
    glm::vec2 ref = rt.anchorMin + (rt.anchorMax - rt.anchorMin) * rt.pivot;
    return parent.size * (ref - parent.pivot);
}

RectFrame parentFrame(const GameObject& o) {
    if (const Transform* p = o.transform().parent())
        return rectFrameOf(p->gameObject());
    return {};
}

glm::mat4 localMatrix(const Transform& t) {
    glm::mat4 m = glm::translate(glm::mat4(1), t.localPosition());
    m *= glm::mat4_cast(t.localRotation());
    return glm::scale(m, t.localScale());
}

} // namespace

RectFrame rectFrameOf(const GameObject& object) {
    if (const Canvas* c = rootCanvasOn(object))
        return {c->size(), glm::vec2(0.5f), true};
    RectFrame parent = parentFrame(object);
    if (const RectTransform* rt = object.getComponent<RectTransform>()) {
        RectFrame f;
        f.size = parent.size * (rt->anchorMax - rt->anchorMin) + rt->sizeDelta;
        f.pivot = rt->pivot;
        f.onCanvas = parent.onCanvas;
        return f;
    }
    return parent;
}

void RectTransform::sync() const {
    syncWith(parentFrame(gameObject()));
}

void RectTransform::syncWith(const RectFrame& parent) const {
    Transform& t = transform();
    glm::vec3 lp = t.localPosition();
    glm::vec2 offset = anchorOffset(*this, parent);
    if (!written_) {
        // First agreement after loading: an anchored position given in the scene wins;
        // without one, a position given to the object says where the rectangle is.
        written_ = true;
        if (!anchoredSet_ && (lp.x != 0 || lp.y != 0)) {
            anchored_ = glm::vec2(lp) - offset;
            lastWritten_ = lp;
            return;
        }
    } else if (lp != lastWritten_) {
        // Someone moved the Transform: the anchored position follows.
        anchored_ = glm::vec2(lp) - offset;
        lastWritten_ = lp;
        return;
    }
    glm::vec3 next(offset + anchored_, lp.z);
    if (next != lp)
        t.setLocalPosition(next);
    lastWritten_ = t.localPosition();
}

bool RectTransform::restsIn(const RectFrame& parent) const {
    // After a move the anchored position is the difference of two floats, which need not
    // add back to the same position: then the next agreement still writes.
    const glm::vec3 lp = transform().localPosition();
    return written_ && lp == lastWritten_ &&
           anchorOffset(*this, parent) + anchored_ == glm::vec2(lp);
}

void RectTransform::awake() {
    sync();
}

glm::vec2 RectTransform::anchoredPosition() const {
    sync();
    return anchored_;
}

void RectTransform::setAnchoredPosition(glm::vec2 p) {
    anchoredSet_ = true;
    if (!written_) {
        // Still loading (or never laid out): the first sync places the Transform.
        anchored_ = p;
        return;
    }
    sync(); // take in any move of the Transform first
    anchored_ = p;
    sync();
}

glm::vec3 RectTransform::anchoredPosition3D() const {
    glm::vec2 a = anchoredPosition();
    return {a, transform().localPosition().z};
}

void RectTransform::setAnchoredPosition3D(glm::vec3 p) {
    setAnchoredPosition(glm::vec2(p));
    glm::vec3 lp = transform().localPosition();
    lp.z = p.z;
    transform().setLocalPosition(lp);
    if (written_)
        lastWritten_ = transform().localPosition();
}

Rect RectTransform::rect() const {
    RectFrame f = rectFrameOf(gameObject());
    return {-f.size.x * pivot.x, -f.size.y * pivot.y, f.size.x, f.size.y};
}

Canvas* RectTransform::canvas() const {
    return Canvas::rootOf(gameObject());
}

glm::mat4 RectTransform::localToScreen() const {
    // Walk up to the root canvas, syncing each rectangle on the way.
    glm::mat4 m(1);
    for (const Transform* t = &transform(); t; t = t->parent()) {
        const GameObject& o = t->gameObject();
        if (const Canvas* c = rootCanvasOn(o))
            return c->canvasToScreen() * m;
        if (const RectTransform* rt = o.getComponent<RectTransform>())
            rt->sync();
        m = localMatrix(*t) * m;
    }
    return glm::mat4(0); // not on a canvas
}

std::array<glm::vec2, 4> RectTransform::screenCorners() const {
    glm::mat4 m = localToScreen();
    Rect r = rect();
    auto at = [&m](float x, float y) { return glm::vec2(m * glm::vec4(x, y, 0, 1)); };
    return {at(r.x, r.y), at(r.x, r.y + r.height), at(r.x + r.width, r.y + r.height),
            at(r.x + r.width, r.y)};
}

} // namespace engine
