// UiLayout: one pass over the shown canvases that places every interface element on
// the screen, in drawing order: canvases behind the scene first, then by sortingOrder
// (kept canvases over the scene's at equal order), then each canvas's objects parent first,
// children in order. Hit tests run the list backwards, so the element drawn last is found first.
//
// A pass notes everything it read (per canvas its screen mapping, per object its flags,
// Transform and rectangle, per graphic whether it shows, and the world's structure
// version for every object's children and components), so the
// next frame can tell by comparison whether a new pass would give anything else; most
// frames nothing on the interface moves. Comparing rather than being told keeps it
// right for fields anyone may write (anchors, sizes, sorting orders).
#pragma once

#include "engine/core/base/Object.hpp"
#include "engine/platform/Screen.hpp"
#include "engine/ui/Rect.hpp"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <span>
#include <vector>

namespace engine {

class Canvas;
class GameObject;
class Graphic;
class RectTransform;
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
    // Rebuilds only when something the last build read has changed since; true if it did.
    bool update(std::span<Canvas* const> canvases, const Scene* kept);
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
    // The same into `out`, which is cleared first.
    static void orderCanvases(std::span<Canvas* const> canvases, const Scene* kept,
                              std::vector<Canvas*>& out);

private:
    // What a canvas's size and screen mapping are made of.
    struct CanvasInput {
        const Canvas* canvas = nullptr;
        Handle handle{};
        glm::ivec2 screen{0};
        glm::vec2 referenceResolution{0};
        float matchWidthOrHeight = 0;
        int screenMatchMode = 0;
        SafeAreaInsets safeArea{};
        bool behindScene = false;
    };
    // One object the pass reached; an object that is hidden or being destroyed is noted
    // without the rest (its subtree was not read).
    struct NodeInput {
        const GameObject* object = nullptr;
        Handle handle{};
        bool live = false;
        glm::vec3 position{0};
        glm::quat rotation{1, 0, 0, 0};
        glm::vec3 scale{1};
        const RectTransform* rect = nullptr;
        glm::vec2 anchorMin{0}, anchorMax{0}, pivot{0}, sizeDelta{0};
        std::size_t firstGraphic = 0, graphicCount = 0;
    };
    struct GraphicInput {
        const Graphic* graphic = nullptr;
        bool shown = false;
        bool raycastTarget = false;
    };

    void visit(GameObject& node, Canvas& canvas, const glm::mat4& parentMatrix,
               const RectFrame& parentFrame);
    // Notes `node` and returns its element with the enabled graphics filled in.
    UiElement note(GameObject& node, const RectTransform* rect);
    [[nodiscard]] bool unchanged(std::span<Canvas* const> canvases, const Scene* kept) const;

    std::vector<UiElement> elements_;
    mutable std::vector<Canvas*> ordered_; // scratch, kept to spare an allocation a frame
    std::vector<CanvasInput> canvasInputs_;
    std::vector<NodeInput> nodeInputs_;
    std::uint64_t structure_ = 0; // GameObject::structureVersion() the pass read
    std::vector<GraphicInput> graphicInputs_;
    bool built_ = false;
    bool settled_ = false; // no rectangle would move if laid out again unchanged
};

} // namespace engine
