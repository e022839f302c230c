#pragma once

#include "engine/render/Texture.hpp"
#include "engine/text/TextImage.hpp"
#include "engine/text/TextLayout.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/LayoutInterfaces.hpp"

#include <memory>
#include <string>
#include <string_view>

namespace engine::text {
class Font;
}

namespace engine::ui {

/// A text on a canvas in one of the World's fonts. Sizes are canvas units (pixels at scale 1).
class Text : public Graphic, public ILayoutElement {
public:
    std::string text;
    /// Nullptr: the World's default font ("PixelOperator8 Raster 8").
    const text::Font* font = nullptr;
    int fontSize = 8;
    text::HorizontalAlignment horizontalAlignment = text::HorizontalAlignment::Left;
    text::VerticalAlignment verticalAlignment = text::VerticalAlignment::Top;
    bool richText = true;
    bool enableWordWrapping = true;
    text::TextOverflow overflow = text::TextOverflow::Overflow;
    /// Hundredths of the font size, added between lines and after each character.
    float lineSpacing = 0.0f;
    float characterSpacing = 0.0f;
    bool hasOutline = false;
    Color outlineColor = Color::Black;
    int outlineWidth = 1;
    bool isBold = false;
    /// A caret before this character of the shown text (input fields); -1 for none.
    int caretIndex = -1;
    /// Canvas units the text and caret are moved left by (an input field scrolling to its caret).
    float horizontalScroll = 0.0f;
    /// Draws only inside its own rect.
    bool isClippedToRect = false;
    static constexpr float CaretWidth = 1.0f;

    Text();
    ~Text() override;

    /// Looks the font up by name in the World's font library; false (font unchanged) when unknown.
    bool SetFontName(std::string_view name);
    [[nodiscard]] const text::Font& ResolvedFont() const;

    [[nodiscard]] float PreferredWidth() const override;
    [[nodiscard]] float PreferredHeight() const override;
    [[nodiscard]] float MinWidth() const override { return 0.0f; }
    [[nodiscard]] float MinHeight() const override { return 0.0f; }
    void AddLayoutInputs(LayoutHash& hash) const override;
    /// The laid-out text in its current rect (y down from the rect's top-left corner).
    [[nodiscard]] const text::TextLayout& Layout() const;
    /// The union of the lines' boxes, in the rect's local space.
    [[nodiscard]] engine::Rect TextBounds() const;
    /// Canvas units from the rect's left edge to a caret before character `index` of the first
    /// line, before any scroll.
    [[nodiscard]] float CaretOffset(int index) const;

    void Draw(UiPainter& painter) const override;

private:
    struct Cache;
    [[nodiscard]] std::vector<text::StyledChar> Styled() const;
    [[nodiscard]] text::TextLayoutSettings Settings() const;
    void Refresh() const;
    void DrawImage(UiPainter& painter, float pixelScale) const;
    void DrawCaret(UiPainter& painter) const;

    std::unique_ptr<Cache> cache;
};

}  // namespace engine::ui
