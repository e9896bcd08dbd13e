/*
 * Turns canvases into a flat list of placed elements and skips the work while the inputs stay
 * equal. update() asks unchanged(), which compares the live objects with what the last build()
 * noted. On a difference build() orders the root canvases and visit() walks each tree, handing
 * matrix and frame from parent to child, while note() records the inputs and collects the
 * graphics. hit() reads the finished list, so its answers are as fresh as the last pass.
 */
#include "engine/ui/UiLayout.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/platform/Screen.hpp"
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

// The search starts at the parent, so a canvas does not find itself. Objects under a nested canvas
// are reached through the outer root's tree; treating both as roots would list them twice.
bool isRootCanvas(const Canvas& c) {
    for (const Transform* t = c.transform().parent(); t; t = t->parent())
        if (t->gameObject().getComponent<Canvas>())
            return false;
    return true;
}
} // namespace

// Takes columns 0, 1 and 3 and drops z. The 1 at the end of the last column lets the translation
// act on points written as (x, y, 1).
glm::mat3 UiLayout::affine(const glm::mat4& m) {
    return glm::mat3(glm::vec3(m[0].x, m[0].y, 0), glm::vec3(m[1].x, m[1].y, 0),
                     glm::vec3(m[3].x, m[3].y, 1));
}

std::vector<Canvas*> UiLayout::orderedCanvases(std::span<Canvas* const> canvases,
                                               const Scene* keptScene) {
    std::vector<Canvas*> out;
    orderCanvases(canvases, keptScene, out);
    return out;
}

void UiLayout::orderCanvases(std::span<Canvas* const> canvases, const Scene* keptScene,
                             std::vector<Canvas*>& out) {
    out.clear();
    for (Canvas* c : canvases)
        if (c->isActiveAndEnabled() && isRootCanvas(*c))
            out.push_back(c);
    auto kept = [keptScene](const Canvas* c) { return &c->gameObject().scene() == keptScene; };
    // The sort is stable, so canvases equal in all three keys keep the order they came in. A kept
    // canvas of order 0 follows a scene canvas of order 0 but still precedes one of order 1.
    std::stable_sort(out.begin(), out.end(), [&](const Canvas* a, const Canvas* b) {
        if (a->behindScene != b->behindScene)
            return a->behindScene;
        if (a->sortingOrder != b->sortingOrder)
            return a->sortingOrder < b->sortingOrder;
        return !kept(a) && kept(b);
    });
}

void UiLayout::build(std::span<Canvas* const> canvases, const Scene* kept) {
    elements_.clear();
    canvasInputs_.clear();
    nodeInputs_.clear();
    // Taken before the walk, so a structural change made during it leaves this number behind and
    // the next unchanged() fails.
    structure_ = GameObject::structureVersion();
    graphicInputs_.clear();
    // One rectangle that does not rest in its parent's frame clears this, and the next update()
    // then builds again without comparing.
    settled_ = true;
    orderCanvases(canvases, kept, ordered_);
    for (Canvas* c : ordered_) {
        glm::vec2 size = c->size();
        RectFrame frame{size, glm::vec2(0.5f), true};
        glm::mat4 m = c->canvasToScreen();
        canvasInputs_.push_back({c,
                                 c->handle(),
                                 {Screen::width(), Screen::height()},
                                 c->referenceResolution,
                                 c->matchWidthOrHeight,
                                 int(c->screenMatchMode),
                                 Screen::safeAreaInsets(),
                                 c->behindScene});
        GameObject& root = c->gameObject();
        // The canvas object itself (a full-screen backdrop when it has a graphic).
        UiElement self = note(root, nullptr);
        self.canvas = c;
        self.localToScreen = m;
        // The canvas is centred on its local origin: a size of 800 by 600 starts at (-400, -300).
        self.rect = {-size.x / 2, -size.y / 2, size.x, size.y};
        if (!self.graphics.empty())
            elements_.push_back(std::move(self));
        for (Transform* child : root.transform().children())
            visit(child->gameObject(), *c, m, frame);
    }
    built_ = true;
}

bool UiLayout::update(std::span<Canvas* const> canvases, const Scene* kept) {
    if (built_ && settled_ && unchanged(canvases, kept))
        return false;
    build(canvases, kept);
    return true;
}

void UiLayout::visit(GameObject& node, Canvas& canvas, const glm::mat4& parentMatrix,
                     const RectFrame& parentFrame) {
    if (!node.activeInHierarchy() || node.isDestroyed()) {
        // The hidden state is noted along with the handle, so showing the object later counts as a
        // change.
        nodeInputs_.push_back({.object = &node, .handle = node.handle(), .live = false});
        return;
    }
    // An object without a RectTransform passes its parent's size and pivot on to its children.
    RectFrame frame = parentFrame;
    const RectTransform* rt = node.getComponent<RectTransform>();
    if (rt) {
        // Must run before the Transform is read below, so the matrix and the noted position both
        // date from after the sync.
        rt->syncWith(parentFrame);
        settled_ = settled_ && rt->restsIn(parentFrame);
        // The anchors take a share of the parent and sizeDelta adds to it: a parent 800 wide with
        // anchors 0.25 and 0.75 and a sizeDelta of 20 gives 800 * 0.5 + 20 = 420. Equal anchors
        // leave just sizeDelta.
        frame.size = parentFrame.size * (rt->anchorMax - rt->anchorMin) + rt->sizeDelta;
        frame.pivot = rt->pivot;
    }
    glm::mat4 m = parentMatrix * localMatrix(node.transform());
    UiElement e = note(node, rt);
    e.canvas = &canvas;
    e.localToScreen = m;
    // The pivot lies at local zero: a width of 200 with pivot 0.25 starts at x = -50.
    e.rect = {-frame.size.x * frame.pivot.x, -frame.size.y * frame.pivot.y, frame.size.x,
              frame.size.y};
    // An object without enabled graphics gets no element, but its children are still visited.
    if (!e.graphics.empty())
        elements_.push_back(std::move(e));
    for (Transform* child : node.transform().children())
        visit(child->gameObject(), canvas, m, frame);
}

UiElement UiLayout::note(GameObject& node, const RectTransform* rect) {
    NodeInput in{.object = &node, .handle = node.handle(), .live = true};
    const Transform& t = node.transform();
    in.position = t.localPosition();
    in.rotation = t.localRotation();
    in.scale = t.localScale();
    if (rect) {
        in.rect = rect;
        in.anchorMin = rect->anchorMin;
        in.anchorMax = rect->anchorMax;
        in.pivot = rect->pivot;
        in.sizeDelta = rect->sizeDelta;
    }
    UiElement e;
    e.object = &node;
    // The graphics of all nodes share one array. A start index and a count stay valid when that
    // array grows, where a pointer into it would not.
    in.firstGraphic = graphicInputs_.size();
    for (const auto& c : node.components()) {
        Graphic* g = c->isDestroyed() ? nullptr : detail::componentAs<Graphic>(c.get());
        if (!g)
            continue;
        // Disabled graphics are noted too, so that enabling one is seen as a change.
        graphicInputs_.push_back({g, g->enabled(), g->raycastTarget});
        if (g->enabled()) {
            e.graphics.push_back(g);
            e.catchesPresses = e.catchesPresses || g->raycastTarget;
        }
    }
    in.graphicCount = graphicInputs_.size() - in.firstGraphic;
    nodeInputs_.push_back(in);
    return e;
}

bool UiLayout::unchanged(std::span<Canvas* const> canvases, const Scene* kept) const {
    // Children and components anywhere: one number for all of them.
    if (GameObject::structureVersion() != structure_)
        return false;
    orderCanvases(canvases, kept, ordered_);
    if (ordered_.size() != canvasInputs_.size())
        return false;
    const glm::ivec2 screen(Screen::width(), Screen::height());
    for (std::size_t i = 0; i < ordered_.size(); ++i) {
        const CanvasInput& in = canvasInputs_[i];
        const Canvas* c = ordered_[i];
        // A new canvas could stand at an old one's address, so the handle is compared as well.
        // sortingOrder is not noted: it matters through the sequence, which this comparison by
        // position covers.
        if (c != in.canvas || c->handle() != in.handle || screen != in.screen ||
            c->referenceResolution != in.referenceResolution ||
            c->matchWidthOrHeight != in.matchWidthOrHeight ||
            int(c->screenMatchMode) != in.screenMatchMode ||
            Screen::safeAreaInsets() != in.safeArea || c->behindScene != in.behindScene)
            return false;
    }
    // In the order noted, so a parent is known to be the same before its children.
    for (const NodeInput& in : nodeInputs_) {
        // The handle is looked up before the noted pointer is followed. If the object is gone, the
        // addresses differ and the pointer is not read.
        if (ObjectTable::find(in.handle) != static_cast<const Object*>(in.object))
            return false;
        const GameObject& o = *in.object;
        const bool live = o.activeInHierarchy() && !o.isDestroyed();
        if (live != in.live)
            return false;
        // Nothing more was noted for a hidden object, so there is nothing left to compare.
        if (!live)
            continue;
        const Transform& t = o.transform();
        if (t.localPosition() != in.position || t.localRotation() != in.rotation ||
            t.localScale() != in.scale)
            return false;
        if (const RectTransform* r = in.rect)
            if (r->isDestroyed() || r->anchorMin != in.anchorMin || r->anchorMax != in.anchorMax ||
                r->pivot != in.pivot || r->sizeDelta != in.sizeDelta)
                return false;
        for (std::size_t i = 0; i < in.graphicCount; ++i) {
            const GraphicInput& g = graphicInputs_[in.firstGraphic + i];
            if ((g.graphic->enabled() && !g.graphic->isDestroyed()) != g.shown ||
                g.graphic->raycastTarget != g.raycastTarget)
                return false;
        }
    }
    return true;
}

bool UiLayout::contains(const UiElement& e, glm::vec2 screen) {
    glm::mat3 a = affine(e.localToScreen);
    float det = glm::determinant(glm::mat2(a));
    if (std::abs(det) < 1e-9f)
        return false; // squashed flat: nothing to hit
    // The point is carried back into local units, so turned or scaled rectangles can be tested as
    // upright ones. The determinant check above keeps this inverse from dividing by nearly zero.
    glm::vec3 local = glm::inverse(a) * glm::vec3(screen, 1);
    return e.rect.contains(glm::vec2(local));
}

// Elements that do not catch presses are passed over, so one drawn beneath them can still answer.
GameObject* UiLayout::hit(glm::vec2 screen) const {
    for (auto it = elements_.rbegin(); it != elements_.rend(); ++it)
        if (it->catchesPresses && contains(*it, screen))
            return it->object;
    return nullptr;
}

} // namespace engine
