/*
 * Lays out a string, renders it into an image and draws that image with an optional caret, redoing
 * a stage when its inputs change. Refresh compares a key of the inputs and rebuilds the layout on
 * a difference; DrawImage renders again when the pixel scale differs and recreates a dropped
 * texture. Const methods change the shared cache through its pointer, so Layout and Draw call
 * Refresh before reading it.
 */
#include "engine/ui/Text.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/text/Font.hpp"
#include "engine/text/FontLibrary.hpp"
#include "engine/ui/LayoutHash.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/UiPainter.hpp"

#include <algorithm>
#include <cmath>

namespace engine::ui {

struct Text::Cache {
    // Holds what the layout and image are made from, apart from the pixel scale. A new input must
    // be added here and at the same position in Refresh, which fills the key by order; otherwise
    // stale text stays on screen. Caret, scroll and clipping are applied at drawing time instead.
    struct Key {
        std::string text;
        const text::Font* font = nullptr;
        int fontSize = 0;
        int horizontal = 0;
        int vertical = 0;
        int overflow = 0;
        bool isRich = false;
        bool isWrapping = false;
        bool isBold = false;
        float lineSpacing = 0.0f;
        float characterSpacing = 0.0f;
        Color color;
        bool hasOutline = false;
        Color outlineColor;
        int outlineWidth = 0;
        Vec2 box;
        bool operator==(const Key&) const = default;
    };
    Key key;
    bool isValid = false;
    text::TextLayout layout;
    // Drawn at `imageScale` image pixels a canvas unit; 0 until drawn for the current layout.
    float imageScale = 0.0f;
    text::TextImage image;
    TexturePtr texture;
};

Text::Text() : cache(std::make_unique<Cache>()) {}

// Defined here, where Cache is complete, since the unique_ptr needs the full type to delete it.
Text::~Text() = default;

bool Text::SetFontName(std::string_view name) {
    const text::Font* found = GetWorld().Service<text::FontLibrary>().Find(name);
    if (found) font = found;
    return found != nullptr;
}

const text::Font& Text::ResolvedFont() const {
    return font ? *font : GetWorld().Service<text::FontLibrary>().Default();
}

std::vector<text::StyledChar> Text::Styled() const {
    // The colour goes into the characters themselves, which is why it is part of the cache key and
    // DrawImage tints with white.
    const text::TextStyle style{DrawColor(), fontSize, isBold, false};
    return richText ? text::ParseRichText(text, style) : text::PlainText(text, style);
}

text::TextLayoutSettings Text::Settings() const {
    text::TextLayoutSettings settings;
    settings.font = &ResolvedFont();
    settings.fontSize = fontSize;
    settings.isWrapping = enableWordWrapping;
    settings.overflow = overflow;
    settings.horizontal = horizontalAlignment;
    settings.vertical = verticalAlignment;
    settings.lineSpacing = lineSpacing;
    settings.characterSpacing = characterSpacing;
    return settings;
}

float Text::PreferredWidth() const { return std::ceil(text::MeasureText(Styled(), Settings()).x); }

float Text::PreferredHeight() const {
    const auto styled = Styled();
    const auto settings = Settings();
    if (!enableWordWrapping) return text::MeasureText(styled, settings).y;
    // The wrapped height depends on the rect's present width, so the width has to be settled
    // before this is asked.
    return text::PreferredHeight(styled, settings, Rect().Size().x);
}

void Text::Refresh() const {
    Cache::Key key{text,
                   &ResolvedFont(),
                   fontSize,
                   static_cast<int>(horizontalAlignment),
                   static_cast<int>(verticalAlignment),
                   static_cast<int>(overflow),
                   richText,
                   enableWordWrapping,
                   isBold,
                   lineSpacing,
                   characterSpacing,
                   DrawColor(),
                   hasOutline,
                   outlineColor,
                   outlineWidth,
                   Rect().Size()};
    if (cache->isValid && key == cache->key) return;
    cache->key = std::move(key);
    cache->isValid = true;
    cache->layout = text::LayOutText(Styled(), Settings(), cache->key.box);
    // Draw passes a scale of at least 1, so 0 never matches and the image is rendered again.
    cache->imageScale = 0.0f;
    cache->texture.reset();
}

const text::TextLayout& Text::Layout() const {
    Refresh();
    return cache->layout;
}

engine::Rect Text::TextBounds() const {
    const engine::Rect bounds = Layout().bounds;
    const engine::Rect rect = Rect().GetRect();
    // Flips from y down to y up: with rect.y -20, height 40, bounds.y 4 and bounds.height 10, the
    // result's y is 20 - 4 - 10 = 6.
    return engine::Rect{rect.x + bounds.x, rect.y + rect.height - bounds.y - bounds.height, bounds.width,
                        bounds.height};
}

float Text::CaretOffset(int index) const {
    const auto styled = Styled();
    // Negative indices are raised to 0 before the cast, which would turn them into huge numbers;
    // indices past the end stop at the end.
    const std::size_t count = std::min(styled.size(), static_cast<std::size_t>(std::max(index, 0)));
    const std::vector<text::StyledChar> prefix(styled.begin(), styled.begin() + static_cast<long>(count));
    return Layout().bounds.x + text::PenAdvance(prefix, Settings());
}

void Text::Draw(UiPainter& painter) const {
    Refresh();
    // Drawn at the target's own pixels; below one pixel a unit the image is shrunk instead.
    const float pixelScale = std::max(1.0f, painter.PixelsPerUnit(Rect()));
    if (isClippedToRect) painter.PushMask(Rect());
    DrawImage(painter, pixelScale);
    if (caretIndex >= 0) DrawCaret(painter);
    if (isClippedToRect) painter.PopMask();
}

void Text::DrawImage(UiPainter& painter, float pixelScale) const {
    if (cache->imageScale != pixelScale) {
        cache->image =
            text::RenderTextImage(cache->layout, cache->key.box, {hasOutline, outlineColor, outlineWidth}, pixelScale);
        cache->imageScale = pixelScale;
        cache->texture.reset();
    }
    const text::TextImage& image = cache->image;
    if (image.width <= 0 || image.height <= 0) return;
    if (!cache->texture) {
        std::vector<Color32> pixels(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            pixels[i] = {image.rgba[i * 4], image.rgba[i * 4 + 1], image.rgba[i * 4 + 2], image.rgba[i * 4 + 3]};
        }
        cache->texture = Texture::FromPixels(image.width, image.height, std::move(pixels));
    }
    const engine::Rect rect = Rect().GetRect();
    const float width = static_cast<float>(image.width) / pixelScale;
    const float height = static_cast<float>(image.height) / pixelScale;
    // The text box's corner lies boxX, boxY pixels inside the image, so the image starts that far
    // left of and above the rect; subtracting the height gives its bottom edge.
    const engine::Rect local{rect.x - horizontalScroll - static_cast<float>(image.boxX) / pixelScale,
                             rect.y + rect.height + static_cast<float>(image.boxY) / pixelScale - height, width,
                             height};
    const UiPainter::Quad quad = painter.Project(Rect(), local);
    painter.Context().DrawTexture(*cache->texture, {}, quad.destination, painter.StyleFor(quad, Color::White));
}

void Text::DrawCaret(UiPainter& painter) const {
    const engine::Rect rect = Rect().GetRect();
    const float x = CaretOffset(caretIndex) - horizontalScroll;
    const float height = static_cast<float>(ResolvedFont().LineHeight(fontSize));
    const float top = rect.y + rect.height - cache->layout.bounds.y;
    const UiPainter::Quad caret = painter.Project(Rect(), {rect.x + x, top - height, CaretWidth, height});
    const Color caretColor = DrawColor();
    // FillRect takes a plain colour, so the painter's alpha is multiplied in here, as StyleFor
    // does for the image.
    painter.Context().FillRect(caret.destination, caretColor.WithAlpha(caretColor.a * painter.Alpha()));
}

// Colours, caret and scroll are left out, so changing them alone does not alter this text's share
// of the hash.
void Text::AddLayoutInputs(LayoutHash& hash) const {
    hash.Add(std::string_view(text)).Add(font).Add(fontSize).Add(horizontalAlignment).Add(verticalAlignment);
    hash.Add(richText).Add(enableWordWrapping).Add(overflow).Add(lineSpacing).Add(characterSpacing).Add(isBold);
    hash.Add(hasOutline).Add(outlineWidth);
}

}  // namespace engine::ui
