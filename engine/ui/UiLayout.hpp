// UiLayout: one pass over the shown canvases that places every interface element on
// the screen, in drawing order: canvases by sortingOrder (kept canvases over the scene's
// at equal order), then each canvas's objects parent first, children in order. Hit tests
// run the list backwards, so the element drawn last is found first.
#pragma once

#include "engine/ui/Rect.hpp"

#include <glm/glm.hpp>

#include <span>
#include <vector>

namespace engine {

class Canvas;
class GameObject;
class Graphic;
class Scene;
struct RectFrame;

struct UiElement {
    GameObject* object = nullptr;
    Canvas* canvas = nullptr;
    glm::mat4 localToScreen{1}; // the rectangle's local units to screen pixels
    Rect rect;                  // local, relative to the pivot
    std::vector<Graphic*> graphics;
    bool catchesPresses = false; // has an enabled graphic with raycastTarget
};

class UiLayout {
public:
    // Rebuilds the element list from the enabled canvases; `kept` holds the objects kept
    // across loads (nullptr: none).
    void build(std::span<Canvas* const> canvases, const Scene* kept);
    [[nodiscard]] const std::vector<UiElement>& elements() const { return elements_; }
    // The top-most element catching presses at a screen point, or nullptr.
    [[nodiscard]] GameObject* hit(glm::vec2 screen) const;
    // Whether a screen point is inside an element's rectangle.
    [[nodiscard]] static bool contains(const UiElement& e, glm::vec2 screen);
    // The 2D part of a local-to-screen matrix (x, y and translation columns).
    [[nodiscard]] static glm::mat3 affine(const glm::mat4& m);
    // The shown root canvases among `canvases`, in drawing order.
    [[nodiscard]] static std::vector<Canvas*> orderedCanvases(std::span<Canvas* const> canvases,
                                                              const Scene* kept);

private:
    void visit(GameObject& node, Canvas& canvas, const glm::mat4& parentMatrix,
               const RectFrame& parentFrame);
    std::vector<UiElement> elements_;
};

} // namespace engine
