/*
 * Runs the interface each frame: lays out the canvases, turns mouse and touch input into pointer
 * events, sets the look of the selectables and paints the elements. beforeUpdate() keeps the order
 * relayout, route, updateVisuals, since routing hit-tests the fresh layout and the visuals read
 * the pointers and hover that routing leaves. route() drives press(), move() and release(), which
 * share pointers_, keyed by finger id or -1 for the mouse. Handlers called through send() may
 * change that map, so entries are looked up again afterwards.
 */
#include "engine/ui/UiSystem.hpp"

#include "engine/core/base/ComponentList.hpp"
#include "engine/core/base/Log.hpp"
#include "engine/core/frame/Engine.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Scene.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/input/InputSystem.hpp"
#include "engine/render/Painter.hpp"
#include "engine/render/RenderSystem.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/EventSystem.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Selectable.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Enabled handlers on one object wanting `events`.
template <class F> void forHandlers(GameObject& o, unsigned events, F f) {
    for (const auto& c : o.components())
        if (auto* h = detail::componentAs<PointerHandler>(c.get()))
            if (c->isActiveAndEnabled() && (h->pointerEvents() & events))
                f(*c, *h);
}

} // namespace

// Climbs from the object through its parents, so a press on a label without a handler reaches the
// button around it. `events` is a mask and one matching bit is enough. A null object gives
// nullptr.
GameObject* findPointerHandler(GameObject* object, unsigned events) {
    for (GameObject* o = object; o;) {
        bool found = false;
        forHandlers(*o, events, [&found](Component&, PointerHandler&) { found = true; });
        if (found)
            return o;
        Transform* p = o->transform().parent();
        o = p ? &p->gameObject() : nullptr;
    }
    return nullptr;
}

UiSystem::UiSystem(Engine& engine) : engine_(engine) {}
UiSystem::~UiSystem() = default;

UiSystem* UiSystem::current() {
    Engine* e = Engine::tryCurrent();
    return e ? e->subsystem<UiSystem>() : nullptr;
}

void UiSystem::add(Canvas& canvas) {
    addLast(canvases_, canvas);
}
void UiSystem::remove(Canvas& canvas) {
    removeFrom(canvases_, canvas);
}
void UiSystem::add(EventSystem& eventSystem) {
    addLast(eventSystems_, eventSystem);
}
void UiSystem::remove(EventSystem& eventSystem) {
    removeFrom(eventSystems_, eventSystem);
}
void UiSystem::add(Selectable& selectable) {
    addLast(selectables_, selectable);
}
void UiSystem::remove(Selectable& selectable) {
    removeFrom(selectables_, selectable);
}

// An enabled EventSystem in the kept scene wins wherever it stands in the list; otherwise the
// first enabled one is used.
EventSystem* UiSystem::eventSystem() const {
    EventSystem* first = nullptr;
    for (EventSystem* s : eventSystems_) {
        if (!s->isActiveAndEnabled())
            continue;
        if (&s->gameObject().scene() == &engine_.keptScene())
            return s;
        if (!first)
            first = s;
    }
    return first;
}

void UiSystem::relayout() {
    // Canvases are arranged before the layout compares its inputs, so what arrange() changes is
    // picked up in the same call.
    for (Canvas* c : canvases_)
        if (c->isActiveAndEnabled())
            c->arrange();
    layout_.update(canvases_, &engine_.keptScene());
}

void UiSystem::beginFrame() {
    // Tried each frame until a RenderSystem is there; the stored id then prevents a second
    // overlay. Without one, layout and routing still run.
    if (!overlayId_)
        if (RenderSystem* r = engine_.subsystem<RenderSystem>())
            overlayId_ = r->addOverlay(0, [this](Painter& p) { paint(p); });
}

void UiSystem::sceneBuilt(Scene& scene) {
    // Place every rectangle before anything wakes, so code reading local positions in
    // its creation step sees where the interface really is.
    for (const auto& o : scene.objects())
        if (const RectTransform* rt = o->getComponent<RectTransform>())
            rt->sync();
}

void UiSystem::beforeUpdate() {
    relayout();
    route();
    updateVisuals();
}

bool UiSystem::pointerOver(int id) const {
    InputSystem* in = InputSystem::current();
    if (!in)
        return false;
    // A negative id asks about the mouse. A finger id that is not among the current touches gives
    // false.
    if (id < 0)
        return layout_.hit(in->state().mousePosition()) != nullptr;
    for (const Touch& t : in->state().touches())
        if (t.fingerId == id)
            return layout_.hit(t.position) != nullptr;
    return false;
}

std::optional<glm::vec2> UiSystem::screenPointOf(GameObject& object) {
    const RectTransform* rt = object.getComponent<RectTransform>();
    if (!rt || !object.activeInHierarchy())
        return std::nullopt;
    Canvas* c = rt->canvas();
    if (!c || !c->isActiveAndEnabled())
        return std::nullopt;
    auto corners = rt->screenCorners();
    // The mean of two opposite corners is the centre even when the rectangle is turned: (100, 50)
    // and (300, 150) give (200, 100).
    glm::vec2 centre = (corners[0] + corners[2]) * 0.5f;
    return centre;
}

PointerEvent UiSystem::eventFor(int id, const Pointer& p, glm::vec2 pos, glm::vec2 delta) const {
    PointerEvent e;
    e.pointerId = id;
    e.position = pos;
    e.delta = delta;
    e.pressPosition = p.pressPosition;
    e.pressTarget = p.pressTarget;
    e.dragging = p.dragging;
    return e;
}

template <class F>
void UiSystem::send(GameObject* target, unsigned kind, const char* name, F call) {
    if (!target)
        return;
    Ref<GameObject> keep(target);
    // Handlers are gathered before the first one is called, because a call may add or remove
    // components and upset a walk over the live list.
    std::vector<Ref<Component>> handlers;
    forHandlers(*target, kind,
                [&handlers](Component& c, PointerHandler&) { handlers.emplace_back(&c); });
    for (auto& ref : handlers) {
        Component* c = ref.get();
        // An earlier handler in this loop may have destroyed or disabled this one.
        if (!c || !c->isActiveAndEnabled())
            continue;
        auto* h = detail::componentAs<PointerHandler>(c);
        engine_.guarded(*c, name, [&] { call(*h); });
    }
}

void UiSystem::press(int id, glm::vec2 pos) {
    GameObject* hitObject = layout_.hit(pos);
    Pointer p;
    p.pressPosition = p.last = pos;
    // Press and drag targets are searched separately, so a button can take the press while a
    // parent that wants drags takes the drag. Either may be empty.
    p.pressTarget = findPointerHandler(hitObject, PointerHandler::Press | PointerHandler::Click);
    p.dragTarget = findPointerHandler(hitObject, PointerHandler::Drag);
    // The pointer is stored before the event goes out, and p stays a local copy, so a handler that
    // alters the map does not disturb the rest of this method.
    pointers_[id] = p;
    PointerEvent e = eventFor(id, p, pos, glm::vec2(0));
    send(p.pressTarget.get(), PointerHandler::Press, "onPointerDown",
         [&e](PointerHandler& h) { h.onPointerDown(e); });
}

void UiSystem::move(int id, glm::vec2 pos, int threshold) {
    auto it = pointers_.find(id);
    if (it == pointers_.end())
        return;
    glm::vec2 delta = pos - it->second.last;
    it->second.last = pos;
    // A pointer at rest sends nothing, so a drag in progress gets no onDrag for that frame.
    if (delta == glm::vec2(0))
        return;
    Pointer& p = it->second;
    if (!p.dragging && p.dragTarget) {
        glm::vec2 d = pos - p.pressPosition;
        // Comparing squares spares a root: with a threshold of 10, an offset of (6, 8) gives 100
        // >= 100 and starts the drag. The offset is measured from the press, so slow movement adds
        // up.
        if (glm::dot(d, d) >= float(threshold) * float(threshold)) {
            p.dragging = true;
            PointerEvent e = eventFor(id, p, pos, delta);
            send(p.dragTarget.get(), PointerHandler::Drag, "onBeginDrag",
                 [&e](PointerHandler& h) { h.onBeginDrag(e); });
            // A drag taken by another object ends the press: no click follows.
            auto again = pointers_.find(id);
            // onBeginDrag may have ended this pointer, so `it` and `p` must not be used after that
            // call.
            if (again == pointers_.end())
                return;
            Pointer& q = again->second;
            // When one object takes both press and drag, the press stands and release() may still
            // send a click.
            if (q.pressTarget != q.dragTarget) {
                GameObject* pressed = q.pressTarget.get();
                q.eligibleForClick = false;
                // Cleared before onPointerUp is sent, so the later release() does not send it a
                // second time. The event built next therefore carries an empty pressTarget.
                q.pressTarget.reset();
                PointerEvent up = eventFor(id, q, pos, delta);
                send(pressed, PointerHandler::Press, "onPointerUp",
                     [&up](PointerHandler& h) { h.onPointerUp(up); });
            }
        }
    }
    // Both sends above can change the map, hence another lookup. The move that starts a drag also
    // goes on to send onDrag.
    auto again = pointers_.find(id);
    if (again == pointers_.end() || !again->second.dragging)
        return;
    PointerEvent e = eventFor(id, again->second, pos, delta);
    send(again->second.dragTarget.get(), PointerHandler::Drag, "onDrag",
         [&e](PointerHandler& h) { h.onDrag(e); });
}

void UiSystem::release(int id, glm::vec2 pos, bool allowClick) {
    auto it = pointers_.find(id);
    if (it == pointers_.end())
        return;
    // The entry is copied and erased before any handler runs, so a release of the same id reached
    // from a handler finds nothing and returns.
    Pointer p = it->second;
    pointers_.erase(it);
    PointerEvent e = eventFor(id, p, pos, pos - p.last);
    GameObject* pressed = p.pressTarget.get();
    send(pressed, PointerHandler::Press, "onPointerUp",
         [&e](PointerHandler& h) { h.onPointerUp(e); });
    if (allowClick && p.eligibleForClick && pressed) {
        // Released over the object that took the press.
        relayout(); // the press may have moved things
        GameObject* over =
            findPointerHandler(layout_.hit(pos), PointerHandler::Press | PointerHandler::Click);
        // Both sides can be null, for instance when the pressed object is gone and nothing lies
        // under the pointer; send() then ignores the null target.
        if (over == p.pressTarget.get())
            send(over, PointerHandler::Click, "onPointerClick",
                 [&e](PointerHandler& h) { h.onPointerClick(e); });
    }
    // onEndDrag comes after onPointerUp and any click, and is also sent when the press is
    // cancelled.
    if (p.dragging)
        send(p.dragTarget.get(), PointerHandler::Drag, "onEndDrag",
             [&e](PointerHandler& h) { h.onEndDrag(e); });
}

void UiSystem::cancelAll() {
    // The ids are copied first because release() erases from pointers_, and a handler may end
    // further pointers, so each id is looked up again.
    std::vector<int> ids;
    for (const auto& [id, p] : pointers_)
        ids.push_back(id);
    for (int id : ids) {
        auto it = pointers_.find(id);
        if (it != pointers_.end())
            release(id, it->second.last, false);
    }
}

void UiSystem::route() {
    EventSystem* es = eventSystem();
    InputSystem* in = InputSystem::current();
    if (!es || !in) {
        cancelAll();
        hovered_.reset();
        // Warns once, and just for a press that really landed on an element, so a scene without an
        // interface in use stays quiet.
        if (!es && in && !warnedNoEventSystem_) {
            const InputState& s = in->state();
            bool pressed = s.mouseButtonDown(0) && layout_.hit(s.mousePosition());
            for (const Touch& t : s.touches())
                pressed = pressed || (t.phase == TouchPhase::Began && layout_.hit(t.position));
            if (pressed) {
                warnedNoEventSystem_ = true;
                Log::warning("A press landed on the interface, but no EventSystem is enabled; "
                             "the interface takes pointers only with one.");
            }
        }
        return;
    }
    if (in->blocked) {
        // A full-screen overlay holds the screen: presses in progress end without a click.
        cancelAll();
        hovered_.reset();
        return;
    }
    // The threshold is squared in move(), where -5 would act like 5; clamping makes a negative
    // value mean that any movement starts a drag.
    int threshold = std::max(0, es->pixelDragThreshold);
    const InputState& s = in->state();
    if (!s.touches().empty()) {
        // Touches drive the interface while there are any; a mouse press in progress ends.
        if (pointers_.count(-1)) {
            auto it = pointers_.find(-1);
            release(-1, it->second.last, false);
        }
        for (const Touch& t : s.touches()) {
            switch (t.phase) {
            case TouchPhase::Began:
                // press() overwrites the entry, so a press still open under this id is ended
                // first; otherwise its target would get no onPointerUp.
                if (pointers_.count(t.fingerId))
                    release(t.fingerId, t.position, false);
                press(t.fingerId, t.position);
                break;
            case TouchPhase::Moved:
            case TouchPhase::Stationary:
                move(t.fingerId, t.position, threshold);
                break;
            case TouchPhase::Ended:
                // The last stretch goes through move() first, so a quick swipe that crosses the
                // threshold in its final frame still becomes a drag before the release.
                move(t.fingerId, t.position, threshold);
                release(t.fingerId, t.position, true);
                break;
            case TouchPhase::Canceled:
                release(t.fingerId, t.position, false);
                break;
            }
        }
        hovered_.reset();
        return;
    }
    // No touches: fingers that vanished without ending are over.
    std::vector<int> stale;
    for (const auto& [id, p] : pointers_)
        if (id >= 0)
            stale.push_back(id);
    for (int id : stale)
        if (auto it = pointers_.find(id); it != pointers_.end())
            release(id, it->second.last, false);
    glm::vec2 pos = s.mousePosition();
    // Down, move and up are tested one after another, so a press and release within one frame
    // still make a full click.
    if (s.mouseButtonDown(0))
        press(-1, pos);
    move(-1, pos, threshold);
    // An up edge may click. A button found up without that edge ends the press without a click, so
    // no press is left hanging.
    if (s.mouseButtonUp(0))
        release(-1, pos, true);
    else if (!s.mouseButton(0) && pointers_.count(-1))
        release(-1, pos, false);
    hovered_ = layout_.hit(pos);
}

void UiSystem::updateVisuals() {
    // The hovered object is resolved like a press, so pointing at a child without a handler lights
    // the control around it.
    GameObject* hoverTarget =
        findPointerHandler(hovered_.get(), PointerHandler::Press | PointerHandler::Click);
    for (Selectable* s : selectables_) {
        GameObject* self = &s->gameObject();
        bool pressed = false;
        // The pressed look needs the pointer to be over the pressed object still: sliding off
        // drops it and sliding back restores it. Hover shows while no pointer is down.
        for (const auto& [id, p] : pointers_)
            if (p.pressTarget.get() == self &&
                findPointerHandler(layout_.hit(p.last),
                                   PointerHandler::Press | PointerHandler::Click) == self)
                pressed = true;
        s->setVisualState(hoverTarget == self && pointers_.empty(), pressed);
    }
}

void UiSystem::paint(Painter& painter) {
    // Objects may have moved since beforeUpdate(), so the layout is brought up to date before
    // drawing.
    relayout();
    for (const UiElement& e : layout_.elements()) {
        painter.setLayer(e.canvas && e.canvas->behindScene ? Painter::Layer::Back
                                                           : Painter::Layer::Front);
        painter.setTransform(UiLayout::affine(e.localToScreen));
        for (Graphic* g : e.graphics)
            engine_.guarded(*g, "paint", [&] { g->paint(painter, e.rect); });
    }
    // Layer and transform are put back, so whatever is painted next does not inherit those of the
    // last element.
    painter.setLayer(Painter::Layer::Front);
    painter.resetTransform();
}

} // namespace engine
