// Painter: the one immediate-mode drawing path for everything 2D — the interface, overlays
// such as the ad service's, and debug shapes — over the 3D picture, or behind it on the
// back layer. Built on Dear ImGui's
// draw lists with the DejaVu font; callers never see ImGui. Coordinates are pixels from
// the bottom-left corner, y up, mapped through the current transform.
#pragma once

#include <glm/glm.hpp>

#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace engine {

class Window;
struct PainterFonts;

struct TextStyle {
    float size = 32; // line height in the painter's local units
    glm::vec4 color{1, 1, 1, 1};
    glm::vec2 align{0.5f, 0.5f}; // x: 0 left .. 1 right; y: 0 bottom .. 1 top
    bool bold = false;
    bool wrap = true;      // break lines at the box's width
    float lineSpacing = 1; // line advance as a multiple of the size
};

class Painter {
public:
    // Starts rasterising the fonts on a worker thread, to overlap opening the window.
    [[nodiscard]] static std::shared_ptr<PainterFonts> prepareFonts();
    // Sets up ImGui on the window's GL context with `fonts` (prepared here when null);
    // nullptr and `error` when it cannot.
    static std::unique_ptr<Painter> create(Window& window, std::string& error,
                                           std::shared_ptr<PainterFonts> fonts = nullptr);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    // The render system brackets each frame's overlays with these; endFrame draws them,
    // once the pictures first named during the frame are made.
    void beginFrame(glm::ivec2 size);
    void endFrame();
    // Draws what the back layer holds, once per frame; the renderer calls it after the
    // camera's clear, before the 3D shapes. Later back-layer calls this frame are dropped.
    void drawBack();
    // Whether anything was added to the back layer this frame.
    [[nodiscard]] bool hasBack() const;
    // Lets ImGui see a platform event (for the debug inspector).
    void observe(const void* sdlEvent);

    [[nodiscard]] glm::ivec2 size() const { return size_; }

    // Where the calls below add their shapes: Front over the 3D picture (the default, and
    // again at each frame), Back behind it.
    enum class Layer { Front, Back };
    void setLayer(Layer layer);

    // Maps the local coordinates of the calls below to screen pixels (y up). The
    // identity by default; reset at each frame.
    void setTransform(const glm::mat3& localToScreen) { transform_ = localToScreen; }
    void resetTransform() { transform_ = glm::mat3(1); }
    [[nodiscard]] const glm::mat3& transform() const { return transform_; }

    // A convex polygon, counter-clockwise; soft edges unless `smooth` is false (pieces
    // that must meet without a seam).
    void fillPolygon(std::span<const glm::vec2> points, glm::vec4 color, bool smooth = true);
    // A convex polygon showing a picture (PictureLibrary) at the given texture
    // coordinates (0..1 across the picture, v up; beyond 1 a pattern repeats), tinted.
    // An unknown picture fills with the colour alone.
    void fillPolygon(std::span<const glm::vec2> points, std::span<const glm::vec2> uvs,
                     std::string_view picture, glm::vec4 color);
    void fillRect(glm::vec2 min, glm::vec2 max, glm::vec4 color, float rounding = 0);
    void strokePolyline(std::span<const glm::vec2> points, glm::vec4 color, float thickness,
                        bool closed);
    void fillCircle(glm::vec2 centre, float radius, glm::vec4 color);
    // Text laid out inside the box from `min` to `max`.
    void text(std::string_view text, glm::vec2 min, glm::vec2 max, const TextStyle& style);
    // Width and height the text takes at `size`, wrapped at `wrapWidth` when above 0.
    [[nodiscard]] glm::vec2 measureText(std::string_view text, float size, bool bold,
                                        float wrapWidth) const;

private:
    Painter() = default;
    struct Impl;
    void finishShape(int firstVertex);
    std::unique_ptr<Impl> impl_;
    glm::ivec2 size_{0};
    glm::mat3 transform_{1};
};

} // namespace engine
