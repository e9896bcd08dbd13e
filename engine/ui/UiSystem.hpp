// UiSystem: the interface module's subsystem. At the start of step 5 it lays out the
// canvases and routes this frame's pointers (touches when there are any, else the mouse)
// through the event system: presses, clicks and drags reach their handlers there, so
// button and toggle events run before any update. While Input is blocked (a full-screen
// overlay) the interface takes no presses. In the window it paints the canvases as the
// render system's overlay at order 0. It keeps this engine's enabled canvases, event
// systems and selectables (they register on enable and leave on disable).
#pragma once

#include "engine/core/base/Ref.hpp"
#include "engine/core/frame/Subsystem.hpp"
#include "engine/ui/PointerHandler.hpp"
#include "engine/ui/UiLayout.hpp"

#include <glm/glm.hpp>

#include <map>
#include <optional>
#include <vector>

namespace engine {

class Canvas;
class Engine;
class EventSystem;
class GameObject;
class Painter;
class Selectable;

class UiSystem final : public Subsystem {
public:
    explicit UiSystem(Engine& engine);
    ~UiSystem() override;

    void beginFrame() override;
    void beforeUpdate() override;
    void sceneBuilt(Scene& scene) override;

    // The running engine's interface system, or nullptr.
    [[nodiscard]] static UiSystem* current();

    // Components register while enabled on an active object; each list keeps the order
    // of enabling. Adding an already listed component moves it to the end.
    void add(Canvas& canvas);
    void remove(Canvas& canvas);
    void add(EventSystem& eventSystem);
    void remove(EventSystem& eventSystem);
    void add(Selectable& selectable);
    void remove(Selectable& selectable);
    [[nodiscard]] const std::vector<Canvas*>& canvases() const { return canvases_; }
    [[nodiscard]] const std::vector<Selectable*>& selectables() const { return selectables_; }
    // The first enabled event system on an active object (kept objects first), or nullptr.
    [[nodiscard]] EventSystem* eventSystem() const;

    // This frame's layout (rebuilt on demand when asked for before step 5).
    [[nodiscard]] const UiLayout& layout() const { return layout_; }
    // Brings the layout up to date (it is built again only when something it read moved).
    void relayout();
    // The top-most element catching presses at a screen point, or nullptr.
    [[nodiscard]] GameObject* hit(glm::vec2 screen) const { return layout_.hit(screen); }
    // Whether pointer `id` (-1 the mouse) is over an element catching presses.
    [[nodiscard]] bool pointerOver(int id) const;
    // The centre on the screen of an interface object's rectangle, when it is shown on
    // a canvas (input scripts press there).
    [[nodiscard]] static std::optional<glm::vec2> screenPointOf(GameObject& object);

    // Paints every canvas (the render system calls this as its overlay); canvases behind
    // the scene go to the painter's back layer.
    void paint(Painter& painter);

private:
    struct Pointer {
        glm::vec2 pressPosition{0}, last{0};
        Ref<GameObject> pressTarget, dragTarget;
        bool dragging = false;
        bool eligibleForClick = true;
    };
    void route();
    void press(int id, glm::vec2 pos);
    void move(int id, glm::vec2 pos, int threshold);
    void release(int id, glm::vec2 pos, bool allowClick);
    void cancelAll();
    void updateVisuals();
    PointerEvent eventFor(int id, const Pointer& p, glm::vec2 pos, glm::vec2 delta) const;
    template <class F> void send(GameObject* target, unsigned kind, const char* name, F call);

    Engine& engine_;
    UiLayout layout_;
    std::map<int, Pointer> pointers_;
    Ref<GameObject> hovered_;
    int overlayId_ = 0;
    bool warnedNoEventSystem_ = false;
    std::vector<Canvas*> canvases_;
    std::vector<EventSystem*> eventSystems_;
    std::vector<Selectable*> selectables_;
};

// The first object from `object` up through its parents with an enabled, active
// pointer handler wanting one of `events`, or nullptr.
[[nodiscard]] GameObject* findPointerHandler(GameObject* object, unsigned events);

} // namespace engine
