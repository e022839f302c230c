/*
 * Builds windows in code from pictures and fonts gathered once in a kit value. Load fills the kit,
 * the static helpers create objects and give them rectangles, pictures and texts, and the const
 * members combine those helpers with the kit's pictures into buttons and separators. Pictures from
 * the kit pass through Img, so a missing one leaves a flat colour and the window stays usable.
 * Buttons and fields are returned without listeners, which the caller attaches.
 */
#include "game/ui/WindowKit.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/CanvasScaler.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/InputField.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"

#include "game/ui/KitAssets.hpp"

#include <algorithm>

namespace game {

using engine::text::HorizontalAlignment;
using engine::text::VerticalAlignment;

WindowKit WindowKit::Load(engine::World& world, std::string_view accentStyle, engine::Color accentFallback) {
    const auto sprite = [&world](std::string_view name) { return KitAssets::Sprite(world, name); };
    const auto accent = [&](std::string_view state) { return sprite(std::string(accentStyle) + std::string(state)); };
    WindowKit kit;
    kit.sPanel = sprite("ui_panel");
    kit.sClose = sprite("icon_close_small");
    kit.sSep = sprite("ui_separator");
    kit.sBtnDark = sprite("ui_btn_dark_normal");
    kit.sBtnDarkHover = sprite("ui_btn_dark_hover");
    kit.sBtnDarkPressed = sprite("ui_btn_dark_pressed");
    kit.sBtnAccent = accent("_normal");
    kit.sBtnAccentHover = accent("_hover");
    kit.sBtnAccentPressed = accent("_pressed");
    kit.accentFallback = accentFallback;
    kit.fBody = KitAssets::Font(world, "PixelOperator8 Raster 8");
    // Fonts fall back in a chain, title to bold to body, so the order of these lookups matters. If
    // the body font is null as well, Text leaves the component's own font in place.
    const auto* bold = KitAssets::Font(world, "PixelOperator8-Bold Raster 8");
    kit.fBold = bold ? bold : kit.fBody;
    const auto* title = KitAssets::Font(world, "PixelOperatorHB Raster 16");
    kit.fTitle = title ? title : kit.fBold;
    return kit;
}

engine::Object& WindowKit::MakeCanvas(engine::World& world, std::string name, int sortingOrder) {
    engine::Object& root = world.CreateObject(std::move(name));
    world.SetPersistent(root);
    auto& canvas = root.Add<engine::ui::Canvas>();
    canvas.sortingOrder = sortingOrder;
    canvas.isPixelPerfect = true;
    root.Add<engine::ui::CanvasScaler>();  // 640 × 360, matching the width, 32 pixels a unit
    engine::ui::RectOf(root);
    return root;
}

// The parent's layer is copied to the child, so a whole window built through here stays on the
// layer of its canvas.
engine::Object& WindowKit::NewRect(const std::string& name, engine::Object& parent) {
    engine::Object& object = parent.GetWorld().CreateObject(name, &parent);
    object.SetLayer(parent.Layer());
    engine::ui::RectOf(object);
    return object;
}

void WindowKit::Place(engine::Object& object, float x, float y, float width, float height) {
    auto& rect = engine::ui::RectOf(object);
    // Anchor and pivot both sit at the top left, (0, 1), and y is negated because the rectangle's
    // y axis points up: x = 10, y = 20 puts the object's corner 10 right of and 20 below the
    // parent's.
    rect.Place({0.0f, 1.0f}, {x, -y}, {width, height});
    rect.SetPivot({0.0f, 1.0f});
}

engine::ui::Image& WindowKit::Img(engine::Object& object, const engine::SpritePtr& sprite, engine::Color fallback) {
    auto& image = object.Add<engine::ui::Image>();
    image.sprite = sprite;
    // The colour multiplies the picture, so white shows a sprite unchanged, while the fallback
    // colour fills the plain rectangle when there is none.
    image.color = sprite ? engine::Color::White : fallback;
    // Slicing keeps the corners of a bordered frame undistorted at any size; a sprite without a
    // border has nothing to slice.
    image.type = sprite && !sprite->border.IsZero() ? engine::ui::Image::Type::Sliced : engine::ui::Image::Type::Simple;
    return image;
}

engine::ui::Text& WindowKit::Text(engine::Object& parent, const std::string& name, std::string_view content,
                                  const engine::text::Font* font, int size, engine::Color color) {
    engine::Object& object = NewRect(name, parent);
    auto& text = object.Add<engine::ui::Text>();
    if (font) text.font = font;
    text.fontSize = size;
    text.color = color;
    text.text = std::string(content);
    text.horizontalAlignment = HorizontalAlignment::Left;
    text.verticalAlignment = VerticalAlignment::Middle;
    text.enableWordWrapping = false;
    // A label lies on top of its button, so as a pointer target it could take the hover and click
    // from it.
    text.raycastTarget = false;
    return text;
}

// Makes the frame first, since the field needs it as its target graphic, then two child texts for
// the typed text and the placeholder. A template without a frame picture leaves the new frame at
// its defaults.
engine::ui::InputField& WindowKit::CopyField(const engine::ui::InputField& fieldTemplate, const std::string& name,
                                             engine::Object& parent, std::string_view placeholder) {
    engine::Object& object = NewRect(name, parent);
    auto& frame = object.Add<engine::ui::Image>();
    if (const auto* look = fieldTemplate.GetObject().Get<engine::ui::Image>()) {
        frame.sprite = look->sprite;
        frame.color = look->color;
        frame.type = look->type;
    }
    auto& field = object.Add<engine::ui::InputField>();
    field.targetGraphic = frame;
    field.navigation = engine::ui::Selectable::Navigation::None;
    // Takes only font, size and colour from the template text; alignment, wrapping and the 6 px
    // side margins are fixed here, so a template's own layout does not carry over.
    const auto copyText = [&object](const engine::ui::Text* look, const std::string& childName,
                                    std::string_view content) -> engine::ui::Text& {
        engine::Object& child = NewRect(childName, object);
        engine::ui::RectOf(child).Stretch({6.0f, 0.0f}, {-6.0f, 0.0f});
        auto& text = child.Add<engine::ui::Text>();
        if (look) {
            text.font = look->font;
            text.fontSize = look->fontSize;
            text.color = look->color;
        }
        text.text = std::string(content);
        text.richText = false;  // typed text is shown as typed
        text.horizontalAlignment = HorizontalAlignment::Left;
        text.verticalAlignment = VerticalAlignment::Middle;
        text.enableWordWrapping = false;
        text.raycastTarget = false;
        return text;
    };
    const engine::ui::Text* templateText = fieldTemplate.textComponent.Get();
    field.textComponent = copyText(templateText, "Text", "");
    // A template's placeholder need not be a Text. When the cast gives null, the new placeholder
    // takes the look of the typed text instead.
    const auto* templatePlaceholder = dynamic_cast<const engine::ui::Text*>(fieldTemplate.placeholder.Get());
    field.placeholder = copyText(templatePlaceholder ? templatePlaceholder : templateText, "Placeholder", placeholder);
    return field;
}

engine::ui::Button& WindowKit::Backdrop(engine::Object& canvas) {
    engine::Object& shade = NewRect("Backdrop", canvas);
    engine::ui::RectOf(shade).Stretch();
    // With no sprite passed, Img always uses the translucent fallback colour. The picture is left
    // as a pointer target, unlike the cross and separators, so that clicks on the dimmed area
    // reach the button.
    Img(shade, nullptr, BackdropColor);
    auto& button = shade.Add<engine::ui::Button>();
    button.transition = engine::ui::Selectable::Transition::None;
    button.navigation = engine::ui::Selectable::Navigation::None;
    return button;
}

engine::ui::Button& WindowKit::MakeButton(engine::Object& object, bool accent) const {
    const engine::SpritePtr& normal = accent ? sBtnAccent : sBtnDark;
    const engine::SpritePtr& hover = accent ? sBtnAccentHover : sBtnDarkHover;
    const engine::SpritePtr& pressed = accent ? sBtnAccentPressed : sBtnDarkPressed;
    auto& image = Img(object, normal, accent ? accentFallback : DarkFallback);
    auto& button = object.Add<engine::ui::Button>();
    button.targetGraphic = image;
    button.navigation = engine::ui::Selectable::Navigation::None;
    // Hover is not required and may be empty here. When the normal or pressed picture is missing,
    // the button keeps its default transition over whatever Img has set.
    if (normal && pressed) {
        button.transition = engine::ui::Selectable::Transition::SpriteSwap;
        button.spriteState.highlightedSprite = hover;
        button.spriteState.pressedSprite = pressed;
        // A button can stay selected after a click; giving that state the normal picture returns
        // it to its resting look.
        button.spriteState.selectedSprite = normal;
    }
    return button;
}

engine::ui::Button& WindowKit::LabelButton(engine::Object& parent, const std::string& name, std::string_view caption,
                                           bool accent, float x, float y, float width, float height,
                                           engine::ui::Text** label) const {
    engine::Object& object = NewRect(name, parent);
    Place(object, x, y, width, height);
    auto& button = MakeButton(object, accent);
    auto& text = Text(object, "Label", caption, fBold, 8, TextColor);
    // Overrides the left alignment that Text sets for its labels.
    text.horizontalAlignment = HorizontalAlignment::Center;
    engine::ui::RectOf(text.GetObject()).Stretch({0.0f, 1.0f}, {0.0f, 0.0f});  // bottom edge 1 px up
    // The pointer does not own the label, which belongs to its object; callers that never change
    // the caption can leave the argument out.
    if (label) *label = &text;
    return button;
}

engine::ui::Button& WindowKit::MakeCloseButton(engine::Object& window) const {
    engine::Object& close = NewRect("Close", window);
    auto& rect = engine::ui::RectOf(close);
    // Anchor and pivot are both the top-right corner, so the negative offsets move the button
    // inward.
    rect.Place({1.0f, 1.0f}, {-6.0f, -6.0f}, {14.0f, 14.0f});
    rect.SetPivot({1.0f, 1.0f});
    auto& button = MakeButton(close, false);
    // Without this check a missing cross picture would show as a solid white 10 × 10 square; now
    // the button just keeps its bare face.
    if (sClose) {
        engine::Object& cross = NewRect("X", close);
        engine::ui::RectOf(cross).Place({0.5f, 0.5f}, {}, {10.0f, 10.0f});
        Img(cross, sClose, engine::Color::White).raycastTarget = false;
    }
    return button;
}

void WindowKit::Separator(engine::Object& window, float y, float width) const {
    engine::Object& line = NewRect("Sep", window);
    // The line takes its picture's height but never less than 2: a 1 px sprite is stretched to 2,
    // a 4 px one keeps 4.
    const float height = sSep ? std::max(2.0f, sSep->rect.height) : 2.0f;
    // The left inset is fixed at 6, so equal margins need a width 12 less than the window's: 188
    // in a window of 200.
    Place(line, 6.0f, y, width, height);
    Img(line, sSep, SeparatorFallback).raycastTarget = false;
}

}  // namespace game
