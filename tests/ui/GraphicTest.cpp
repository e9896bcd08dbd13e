// What graphics show: traced text changes, fill amounts and methods, shapes, pictures.
#include "UiTestSupport.hpp"

#include "engine/render/Picture.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;
using engine::testing::Harness;

namespace {

// Sums the shoelace formula over the pieces. The modulo joins the last vertex back to the first,
// and a piece without vertices adds nothing. The result is signed: counter-clockwise pieces count
// as positive, clockwise ones as negative, and overlapping pieces count twice. A match with the
// expected area therefore also checks winding and overlap.
float area(const std::vector<std::vector<glm::vec2>>& pieces) {
    float total = 0;
    for (const auto& p : pieces)
        for (std::size_t i = 0; i < p.size(); ++i) {
            glm::vec2 a = p[i], b = p[(i + 1) % p.size()];
            total += (a.x * b.y - b.x * a.y) / 2;
        }
    return total;
}

// The plain mean of the vertices, not weighted by area, so it shifts with how a shape is cut into
// pieces. That is enough to tell which side a fill lies on, but not for exact positions. Without
// vertices it gives (0, 0).
glm::vec2 centroidOf(const std::vector<std::vector<glm::vec2>>& pieces) {
    glm::vec2 sum(0);
    int n = 0;
    for (const auto& p : pieces)
        for (glm::vec2 v : p) {
            sum += v;
            ++n;
        }
    return n ? sum / float(n) : sum;
}

TEST(TextTest, ChangingTheTextIsTracedOncePerChange) {
    Harness h;
    ASSERT_EQ(h.loadSceneText(R"({"objects": [
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Clock", "components": [{"type": "RectTransform"},
          {"type": "Text", "text": "60", "fontSize": 80, "alignment": "MiddleCenter"}]}]}]})"),
              "");
    auto* text = h.component<Text>("Canvas/Clock");
    EXPECT_EQ(text->text(), "60");
    EXPECT_EQ(text->alignment, TextAnchor::MiddleCenter);
    EXPECT_TRUE(h.events("text").empty()); // loading is not a change
    text->setText("59");
    // Setting the text it already has adds no event, so three calls leave two.
    text->setText("59");
    text->setText("58");
    auto ev = h.events("text");
    // Has to stop the test on a mismatch, because the entries are indexed next.
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0]["obj"], "Canvas/Clock");
    EXPECT_EQ(ev[0]["text"], "59");
    EXPECT_EQ(ev[1]["text"], "58");
}

TEST(ImageTest, FillAmountIsClampedAndReadFromScenes) {
    Harness h;
    ASSERT_EQ(h.loadSceneText(R"({"objects": [
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Bar", "components": [{"type": "RectTransform"},
          {"type": "Image", "imageType": "Filled", "fillMethod": "Horizontal", "fillAmount": 0.25,
           "sprite": "stripes", "uvRect": [0.5, 0, 2, 1]}]}]}]})"),
              "");
    auto* bar = h.component<Image>("Canvas/Bar");
    ASSERT_NE(bar, nullptr);
    // 0.25 has an exact float value, so plain equality holds here.
    EXPECT_EQ(bar->fillAmount(), 0.25f);
    EXPECT_EQ(bar->uvRect, (Rect{0.5f, 0, 2, 1}));
    // The setter limits the amount to 0..1: 1.7 is read back as 1, and -3 as 0.
    bar->setFillAmount(1.7f);
    EXPECT_EQ(bar->fillAmount(), 1);
    bar->setFillAmount(-3);
    EXPECT_EQ(bar->fillAmount(), 0);
    bar->sprite = "coin"; // pictures change at run time
    EXPECT_NE(PictureLibrary::find(bar->sprite), nullptr);
}

TEST(ImageTest, FillMethodsCoverTheirShareFromTheirOrigin) {
    Image img;
    img.type = ImageType::Filled;
    // Centred on the origin with an area of 10000, so a share times 10000 is the expected area,
    // and the sign of a coordinate tells the side.
    const Rect r{-50, -50, 100, 100};
    struct Case {
        FillMethod method;
        int origin;
        float amount;
        float share;      // of the square's area
        glm::vec2 centre; // rough centroid of what is drawn
    };
    // Horizontal from origin 0 at 0.3 fills x from -50 to -20, whose middle is -35. Origin 1
    // mirrors it to 20..50, with its middle at 35.
    const Case cases[] = {
        {FillMethod::Horizontal, 0, 0.3f, 0.3f, {-35, 0}},
        {FillMethod::Horizontal, 1, 0.3f, 0.3f, {35, 0}},
        {FillMethod::Vertical, 0, 0.5f, 0.5f, {0, -25}},
        {FillMethod::Vertical, 1, 0.5f, 0.5f, {0, 25}},
        {FillMethod::Radial360, 0, 0.5f, 0.5f, {-20, 0}},   // clockwise from the bottom: left
        {FillMethod::Radial360, 2, 0.25f, 0.25f, {20, 20}}, // from the top: the upper right
        {FillMethod::Radial360, 0, 1.0f, 1.0f, {0, 0}},
        {FillMethod::Radial180, 0, 0.5f, 0.5f, {-20, 0}}, // from the left, over the top
        {FillMethod::Radial90, 0, 0.5f, 0.5f, {-20, 20}}, // from the left edge down
    };
    // One image serves all the cases, so each case sets method, origin and amount anew. The
    // direction stays at its default, which the radial rows expect to be clockwise.
    for (const Case& c : cases) {
        img.fillMethod = c.method;
        img.fillOrigin = c.origin;
        img.setFillAmount(c.amount);
        auto pieces = img.pieces(r);
        EXPECT_NEAR(area(pieces), c.share * 10000, 1) << int(c.method) << " " << c.origin;
        glm::vec2 centre = centroidOf(pieces);
        // Only the zone is compared: below -5, between, or above 5 on each axis. An expected -20
        // accepts any mean below -5, and an expected 0 accepts -5 to 5, which allows for the
        // uneven pull of the vertices.
        EXPECT_EQ(centre.x > 5, c.centre.x > 5) << int(c.method) << " " << c.origin;
        EXPECT_EQ(centre.x < -5, c.centre.x < -5) << int(c.method) << " " << c.origin;
        EXPECT_EQ(centre.y > 5, c.centre.y > 5) << int(c.method) << " " << c.origin;
        EXPECT_EQ(centre.y < -5, c.centre.y < -5) << int(c.method) << " " << c.origin;
    }
    // Zero gives no pieces at all rather than pieces without area.
    img.setFillAmount(0);
    EXPECT_TRUE(img.pieces(r).empty());
    // Counter-clockwise from the bottom fills the right half first.
    img.fillMethod = FillMethod::Radial360;
    img.fillOrigin = 0;
    img.fillClockwise = false;
    img.setFillAmount(0.5f);
    // The same origin and amount going clockwise lie on the left in the table above, so the sign
    // flips with the direction alone.
    EXPECT_GT(centroidOf(img.pieces(r)).x, 5);
}

TEST(ImageTest, ShapesKeepToTheirRectangle) {
    Image img;
    const Rect r{0, 0, 200, 100};
    img.shape = ImageShape::Circle;
    // The circle is stretched to the rectangle, giving an ellipse with half axes 100 and 50 and an
    // area of about 15708. The tolerance of 200 leaves room for the straight edges that stand in
    // for the curve.
    EXPECT_NEAR(area(img.pieces(r)), 3.14159f * 100 * 50, 200);
    img.shape = ImageShape::Rounded;
    img.cornerRadius = 20;
    float rounded = area(img.pieces(r));
    EXPECT_LT(rounded, 20000);
    // Each rounded corner swaps a 20 x 20 square for a quarter disc. Together the four lose (4 -
    // pi) * 400, about 343, which leaves about 19657 of 20000.
    EXPECT_NEAR(rounded, 20000 - (4 - 3.14159f) * 400, 20);
    // A filled circle is cut inside the circle.
    img.shape = ImageShape::Circle;
    img.type = ImageType::Filled;
    img.fillMethod = FillMethod::Horizontal;
    // The cut runs through the middle of the ellipse, so half of its area remains, about 7854.
    // Filling the bounding rectangle instead would give 10000.
    img.setFillAmount(0.5f);
    EXPECT_NEAR(area(img.pieces(r)), 3.14159f * 100 * 50 / 2, 200);
}

TEST(PictureTest, EveryBuiltInPictureHasPixelsToShow) {
    auto names = PictureLibrary::names();
    EXPECT_GE(names.size(), 30u);
    for (const auto& n : names) {
        const Picture* p = PictureLibrary::find(n);
        ASSERT_NE(p, nullptr) << n;
        ASSERT_GT(p->width, 0) << n;
        // Four bytes for each pixel. The alpha loop below relies on this size.
        ASSERT_EQ(p->rgba.size(), std::size_t(p->width * p->height * 4)) << n;
        int opaque = 0, clear = 0;
        // Starts at the fourth byte and steps by four, so it reads alpha only. Values from 50 to
        // 200, such as soft edges, count as neither opaque nor clear.
        for (std::size_t i = 3; i < p->rgba.size(); i += 4) {
            opaque += p->rgba[i] > 200;
            clear += p->rgba[i] < 50;
        }
        // The limit is one row's worth of pixels, so it grows with the picture: one 64 wide needs
        // at least 65 opaque pixels.
        EXPECT_GT(opaque, p->width) << n << " draws almost nothing";
        // A tiling picture may cover its whole square, so it is not asked for clear pixels.
        if (!p->tiles) {
            EXPECT_GT(clear, p->width) << n << " fills its whole square";
        }
    }
    EXPECT_EQ(PictureLibrary::find("no such picture"), nullptr);
}

} // namespace
