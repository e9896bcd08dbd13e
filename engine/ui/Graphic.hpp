// Graphic: the base of what an interface rectangle shows (Image, Text): a colour, and
// whether presses that land on it are caught (raycastTarget). Buttons and toggles tint
// their graphics through a state colour that is not part of the saved colour.
#pragma once

#include "engine/core/object/Component.hpp"
#include "engine/ui/Rect.hpp"

#include <glm/glm.hpp>

namespace engine {

class Painter;

class Graphic : public Component {
public:
    glm::vec4 color{1, 1, 1, 1};
    bool raycastTarget = true; // presses on it stop here (and go to its handlers)

    // Tint from a Selectable's state, multiplied into the colour when drawn.
    void setStateTint(glm::vec4 tint) { stateTint_ = tint; }
    [[nodiscard]] glm::vec4 stateTint() const { return stateTint_; }
    // Opacity from a Toggle (its check mark), multiplied into the alpha when drawn.
    void setStateAlpha(float alpha) { stateAlpha_ = alpha; }
    [[nodiscard]] float stateAlpha() const { return stateAlpha_; }
    // The colour it is drawn with.
    [[nodiscard]] glm::vec4 drawColor() const {
        glm::vec4 c = color * stateTint_;
        c.a *= stateAlpha_;
        return c;
    }

    // Paints the graphic in its rectangle `rect` (canvas units relative to the pivot);
    // the painter's transform maps those units to the screen.
    virtual void paint(Painter& painter, const Rect& rect) const = 0;

private:
    glm::vec4 stateTint_{1, 1, 1, 1};
    float stateAlpha_ = 1;
};

} // namespace engine
