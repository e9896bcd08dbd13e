#include "engine/ui/UiLayout.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Transform.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/RectTransform.hpp"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>

namespace engine {

namespace {
glm::mat4 localMatrix(const Transform& t) {
    glm::mat4 m = glm::translate(glm::mat4(1), t.localPosition());
    m *= glm::mat4_cast(t.localRotation());
    return glm::scale(m, t.localScale());
}

bool isRootCanvas(const Canvas& c) {
    for (const Transform* t = c.transform().parent(); t; t = t->parent())
        if (t->gameObject().getComponent<Canvas>())
            return false;
    return true;
}
} // namespace

glm::mat3 UiLayout::affine(const glm::mat4& m) {
    return glm::mat3(glm::vec3(m[0].x, m[0].y, 0), glm::vec3(m[1].x, m[1].y, 0),
                     glm::vec3(m[3].x, m[3].y, 1));
}

std::vector<Canvas*> UiLayout::orderedCanvases(std::span<Canvas* const> canvases,
                                               const Scene* keptScene) {
    std::vector<Canvas*> out;
    for (Canvas* c : canvases)
        if (c->isActiveAndEnabled() && isRootCanvas(*c))
            out.push_back(c);
    auto kept = [keptScene](const Canvas* c) { return &c->gameObject().scene() == keptScene; };
    std::stable_sort(out.begin(), out.end(), [&](const Canvas* a, const Canvas* b) {
        if (a->sortingOrder != b->sortingOrder)
            return a->sortingOrder < b->sortingOrder;
        return !kept(a) && kept(b);
    });
    return out;
}

void UiLayout::build(std::span<Canvas* const> canvases, const Scene* kept) {
    elements_.clear();
    for (Canvas* c : orderedCanvases(canvases, kept)) {
        glm::vec2 size = c->size();
        RectFrame frame{size, glm::vec2(0.5f), true};
        glm::mat4 m = c->canvasToScreen();
        GameObject& root = c->gameObject();
        // The canvas object itself (a full-screen backdrop when it has a graphic).
        UiElement self;
        self.object = &root;
        self.canvas = c;
        self.localToScreen = m;
        self.rect = {-size.x / 2, -size.y / 2, size.x, size.y};
        for (Graphic* g : root.getComponents<Graphic>())
            if (g->enabled()) {
                self.graphics.push_back(g);
                self.catchesPresses = self.catchesPresses || g->raycastTarget;
            }
        if (!self.graphics.empty())
            elements_.push_back(std::move(self));
        for (Transform* child : root.transform().children())
            visit(child->gameObject(), *c, m, frame);
    }
}

void UiLayout::visit(GameObject& node, Canvas& canvas, const glm::mat4& parentMatrix,
                     const RectFrame& parentFrame) {
    if (!node.activeInHierarchy() || node.isDestroyed())
        return;
    RectFrame frame = parentFrame;
    if (const RectTransform* rt = node.getComponent<RectTransform>()) {
        rt->syncWith(parentFrame);
        frame.size = parentFrame.size * (rt->anchorMax - rt->anchorMin) + rt->sizeDelta;
        frame.pivot = rt->pivot;
    }
    glm::mat4 m = parentMatrix * localMatrix(node.transform());
    UiElement e;
    e.object = &node;
    e.canvas = &canvas;
    e.localToScreen = m;
    e.rect = {-frame.size.x * frame.pivot.x, -frame.size.y * frame.pivot.y, frame.size.x,
              frame.size.y};
    for (Graphic* g : node.getComponents<Graphic>())
        if (g->enabled()) {
            e.graphics.push_back(g);
            e.catchesPresses = e.catchesPresses || g->raycastTarget;
        }
    if (!e.graphics.empty())
        elements_.push_back(std::move(e));
    for (Transform* child : node.transform().children())
        visit(child->gameObject(), canvas, m, frame);
}

bool UiLayout::contains(const UiElement& e, glm::vec2 screen) {
    glm::mat3 a = affine(e.localToScreen);
    float det = glm::determinant(glm::mat2(a));
    if (std::abs(det) < 1e-9f)
        return false; // squashed flat: nothing to hit
    glm::vec3 local = glm::inverse(a) * glm::vec3(screen, 1);
    return e.rect.contains(glm::vec2(local));
}

GameObject* UiLayout::hit(glm::vec2 screen) const {
    for (auto it = elements_.rbegin(); it != elements_.rend(); ++it)
        if (it->catchesPresses && contains(*it, screen))
            return it->object;
    return nullptr;
}

} // namespace engine
