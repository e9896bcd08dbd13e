/*
 * Describes the interface's component types to the Registry and plugs the UiSystem into an engine.
 * installUiModule() registers the types, adds the subsystem if the engine has none, and gives the
 * input system a way to find an object's place on the screen. registerUiTypes() touches no engine
 * and can run alone.
 */
#include "engine/ui/UiModule.hpp"

#include "engine/core/scene/EventFields.hpp"
#include "engine/ui/UiFields.hpp"

#include "engine/core/frame/Engine.hpp"
#include "engine/core/object/Reflection.hpp"
#include "engine/input/InputSystem.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/EventSystem.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/Toggle.hpp"
#include "engine/ui/UiSystem.hpp"

namespace engine {

void registerUiTypes() {
    auto& r = Registry::instance();
    r.add<Canvas>("Canvas")
        .field("referenceResolution", &Canvas::referenceResolution)
        .field("screenMatchMode", &Canvas::screenMatchMode)
        .field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .field("sortingOrder", &Canvas::sortingOrder)
        .field("behindScene", &Canvas::behindScene)
        .field("landscapeAspect", &Canvas::landscapeAspect)
        .field("landscape", &Canvas::landscape)
        .disallowMultiple();
    // anchoredPosition goes through a getter and a setter, unlike the plain members around it.
    r.add<RectTransform>("RectTransform")
        .field("anchorMin", &RectTransform::anchorMin)
        .field("anchorMax", &RectTransform::anchorMax)
        .field("pivot", &RectTransform::pivot)
        .field("sizeDelta", &RectTransform::sizeDelta)
        .property("anchoredPosition", &RectTransform::anchoredPosition,
                  &RectTransform::setAnchoredPosition)
        .disallowMultiple();
    // color and raycastTarget are listed once here; Image and Text name this type as their base
    // and do not repeat them.
    r.add<Graphic>("Graphic")
        .field("color", &Graphic::color)
        .field("raycastTarget", &Graphic::raycastTarget);
    // The registered name "imageType" stands for the member called type, so renaming either one
    // needs care. fillAmount goes through setFillAmount() both as a property and as an op.
    r.add<Image>("Image")
        .base<Graphic>()
        .field("sprite", &Image::sprite)
        .field("shape", &Image::shape)
        .field("cornerRadius", &Image::cornerRadius)
        .field("imageType", &Image::type)
        .field("fillMethod", &Image::fillMethod)
        .field("fillOrigin", &Image::fillOrigin)
        .field("fillClockwise", &Image::fillClockwise)
        .property("fillAmount", &Image::fillAmount, &Image::setFillAmount)
        .field("uvRect", &Image::uvRect)
        .field("preserveAspect", &Image::preserveAspect)
        .op("setFillAmount", &Image::setFillAmount);
    // The property writes through loadText(), which leaves no trace, while the setText op takes
    // the traced path.
    r.add<Text>("Text")
        .base<Graphic>()
        .property("text", &Text::textValue, &Text::loadText)
        .field("fontSize", &Text::fontSize)
        .field("alignment", &Text::alignment)
        .field("fontStyle", &Text::fontStyle)
        .field("horizontalOverflow", &Text::horizontalOverflow)
        .field("lineSpacing", &Text::lineSpacing)
        .op("setText", &Text::setText);
    r.add<Selectable>("Selectable")
        .field("interactable", &Selectable::interactable)
        .field("targetGraphic", &Selectable::targetGraphic)
        .field("normalColor", &Selectable::normalColor)
        .field("highlightedColor", &Selectable::highlightedColor)
        .field("pressedColor", &Selectable::pressedColor)
        .field("disabledColor", &Selectable::disabledColor)
        .op("setInteractable", &Selectable::setInteractable);
    r.add<Button>("Button")
        .base<Selectable>()
        .field("onClick", &Button::onClick)
        .op("press", &Button::press);
    // isOn is written without notifying, so loading a scene does not run onValueChanged. The
    // setIsOn op does run it when the value differs.
    r.add<Toggle>("Toggle")
        .base<Selectable>()
        .property("isOn", &Toggle::isOn, &Toggle::setIsOnWithoutNotify)
        .field("onValueChanged", &Toggle::onValueChanged)
        .field("graphic", &Toggle::graphic)
        .op("setIsOn", &Toggle::setIsOn);
    r.add<EventSystem>("EventSystem")
        .field("pixelDragThreshold", &EventSystem::pixelDragThreshold)
        .disallowMultiple();
}

void installUiModule(Engine& engine) {
    registerUiTypes();
    // A second call stops here, so the engine keeps one UiSystem and the locator is not added
    // twice.
    if (engine.subsystem<UiSystem>())
        return;
    engine.addSubsystem(std::make_unique<UiSystem>(engine));
    // The locator is added if an InputSystem exists at this moment; one added to the engine later
    // does not get it from this call.
    if (InputSystem* input = engine.subsystem<InputSystem>())
        input->addLocator([](GameObject& o) { return UiSystem::screenPointOf(o); });
}

} // namespace engine
