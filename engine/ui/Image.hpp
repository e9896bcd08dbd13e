// Image: a coloured rectangle, rounded box or circle, optionally showing a picture (a
// generated icon or pattern by name, see PictureLibrary) through the texture window
// `uvRect`, and optionally filled only in part (a progress bar, a radial clock).
#pragma once

#include "engine/ui/Graphic.hpp"

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

enum class ImageShape { Box, Rounded, Circle };
enum class ImageType { Simple, Filled };
// Horizontal and Vertical fill from an edge; the radial methods sweep about a corner
// (Radial90), an edge's middle (Radial180) or the centre (Radial360).
enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };

template <class E> struct EnumNames;
template <> struct EnumNames<ImageShape> {
    static constexpr std::array<std::pair<std::string_view, ImageShape>, 3> values{
        {{"box", ImageShape::Box},
         {"rounded", ImageShape::Rounded},
         {"circle", ImageShape::Circle}}};
};
template <> struct EnumNames<ImageType> {
    static constexpr std::array<std::pair<std::string_view, ImageType>, 4> values{
        {{"Simple", ImageType::Simple},
         {"Filled", ImageType::Filled},
         {"Sliced", ImageType::Simple},
         {"Tiled", ImageType::Simple}}};
};
template <> struct EnumNames<FillMethod> {
    static constexpr std::array<std::pair<std::string_view, FillMethod>, 6> values{
        {{"Horizontal", FillMethod::Horizontal},
         {"Vertical", FillMethod::Vertical},
         {"Radial90", FillMethod::Radial90},
         {"Radial180", FillMethod::Radial180},
         {"Radial360", FillMethod::Radial360},
         {"Radial", FillMethod::Radial360}}};
};

class Image : public Graphic {
public:
    std::string sprite; // picture name; empty: plain colour
    ImageShape shape = ImageShape::Box;
    float cornerRadius = 24; // rounded shape, canvas units
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    // Where filling starts. Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top.
    // Radial90: 0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right. Radial180:
    // 0 bottom, 1 left, 2 top, 3 right. Radial360: 0 bottom, 1 right, 2 top, 3 left.
    int fillOrigin = 0;
    bool fillClockwise = true;
    Rect uvRect{0, 0, 1, 1};     // the part of the picture shown (repeats beyond 1)
    bool preserveAspect = false; // fit the picture inside without stretching

    // Filled part, 0..1 (clamped).
    [[nodiscard]] float fillAmount() const { return fillAmount_; }
    void setFillAmount(float amount);

    void paint(Painter& painter, const Rect& rect) const override;

    // The convex pieces drawn for `rect` after shape and fill, each counter-clockwise
    // (one piece unless a radial fill splits the shape). Empty when nothing shows.
    [[nodiscard]] std::vector<std::vector<glm::vec2>> pieces(const Rect& rect) const;

private:
    Rect pictureRect(const Rect& r) const; // `r`, or the picture's fit inside it
    float fillAmount_ = 1;
};

} // namespace engine
