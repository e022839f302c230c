#pragma once

#include "engine/math/Color.hpp"
#include "engine/render/Sprite.hpp"

#include "game/ui/KitStyle.hpp"

#include <string>
#include <string_view>

namespace engine {
class Object;
class World;
namespace text {
class Font;
}
namespace ui {
class Button;
class Image;
class InputField;
class Text;
}  // namespace ui
}  // namespace engine

namespace game {

/// The pictures and fonts of a window built in code, and the building blocks that dress it: a
/// panel, dark buttons and buttons of one accent style, a close button and separators, with the
/// plain fallback colours where the kit lacks a picture. Positions are reference pixels measured
/// right and down from the parent's top-left corner.
class WindowKit {
public:
    static constexpr engine::Color TextColor = KitStyle::BodyText;
    static constexpr engine::Color PanelFallback{0.12f, 0.09f, 0.07f, 0.96f};
    static constexpr engine::Color DarkFallback{0.25f, 0.22f, 0.2f, 1.0f};
    static constexpr engine::Color SeparatorFallback{0.45f, 0.36f, 0.25f, 1.0f};
    static constexpr engine::Color BackdropColor{0.0f, 0.0f, 0.0f, 0.35f};

    engine::SpritePtr sPanel, sClose, sSep;
    engine::SpritePtr sBtnDark, sBtnDarkHover, sBtnDarkPressed;
    engine::SpritePtr sBtnAccent, sBtnAccentHover, sBtnAccentPressed;
    engine::Color accentFallback;
    const engine::text::Font* fBody = nullptr;
    const engine::text::Font* fBold = nullptr;
    const engine::text::Font* fTitle = nullptr;

    /// The kit's pictures and fonts; the accent buttons are `accentStyle` + "_normal" and so on.
    [[nodiscard]] static WindowKit Load(engine::World& world, std::string_view accentStyle,
                                        engine::Color accentFallback);

    /// A persistent screen-overlay canvas, pixel perfect, scaled from 640 × 360 matching the width.
    static engine::Object& MakeCanvas(engine::World& world, std::string name, int sortingOrder);
    static engine::Object& NewRect(const std::string& name, engine::Object& parent);
    static void Place(engine::Object& object, float x, float y, float width, float height);
    /// The sprite, sliced when it has a border, tinted white; without one the fallback colour.
    static engine::ui::Image& Img(engine::Object& object, const engine::SpritePtr& sprite, engine::Color fallback);
    /// Left-aligned, vertically centred, one line, ignoring the pointer; the font only if given.
    static engine::ui::Text& Text(engine::Object& parent, const std::string& name, std::string_view content,
                                  const engine::text::Font* font, int size, engine::Color color);
    /// A text field under `parent` with the look of `fieldTemplate` (its frame picture and the
    /// fonts and colours of its text and placeholder), empty, without listeners; our UI cannot
    /// copy an object, so it is built anew. The caller places it and sets its limits.
    static engine::ui::InputField& CopyField(const engine::ui::InputField& fieldTemplate, const std::string& name,
                                             engine::Object& parent, std::string_view placeholder);
    /// A dimming layer over the whole canvas: a button without visual transition.
    static engine::ui::Button& Backdrop(engine::Object& canvas);

    /// A picture and a button on `object`, swapping to the hover and pressed pictures when the
    /// set's normal and pressed pictures both exist.
    engine::ui::Button& MakeButton(engine::Object& object, bool accent) const;
    /// A button object `name` at (x, y) with a centred bold label, handed back through `label`.
    engine::ui::Button& LabelButton(engine::Object& parent, const std::string& name, std::string_view caption,
                                    bool accent, float x, float y, float width, float height,
                                    engine::ui::Text** label = nullptr) const;
    /// "Close", 14 × 14, 6 px in from the window's top-right corner, with the cross on it.
    engine::ui::Button& MakeCloseButton(engine::Object& window) const;
    void Separator(engine::Object& window, float y, float width) const;
};

}  // namespace game
