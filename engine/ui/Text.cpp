#include "engine/ui/Text.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/text/Font.hpp"
#include "engine/text/FontLibrary.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/UiPainter.hpp"

#include <cmath>

namespace engine::ui {

struct Text::Cache {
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
    text::TextImage image;
    TexturePtr texture;
};

Text::Text() : cache(std::make_unique<Cache>()) {}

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
    cache->image = text::RenderTextImage(cache->layout, cache->key.box, {hasOutline, outlineColor, outlineWidth});
    cache->texture.reset();
}

const text::TextLayout& Text::Layout() const {
    Refresh();
    return cache->layout;
}

engine::Rect Text::TextBounds() const {
    const engine::Rect bounds = Layout().bounds;
    const engine::Rect rect = Rect().GetRect();
    return engine::Rect{rect.x + bounds.x, rect.y + rect.height - bounds.y - bounds.height, bounds.width,
                        bounds.height};
}

void Text::Draw(UiPainter& painter) const {
    Refresh();
    const text::TextImage& image = cache->image;
    const engine::Rect rect = Rect().GetRect();
    if (image.width > 0 && image.height > 0) {
        if (!cache->texture) {
            std::vector<Color32> pixels(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
            for (std::size_t i = 0; i < pixels.size(); ++i) {
                pixels[i] = {image.rgba[i * 4], image.rgba[i * 4 + 1], image.rgba[i * 4 + 2], image.rgba[i * 4 + 3]};
            }
            cache->texture = Texture::FromPixels(image.width, image.height, std::move(pixels));
        }
        const engine::Rect local{
            rect.x - static_cast<float>(image.boxX),
            rect.y + rect.height + static_cast<float>(image.boxY) - static_cast<float>(image.height),
            static_cast<float>(image.width), static_cast<float>(image.height)};
        const UiPainter::Quad quad = painter.Project(Rect(), local);
        if (cache->texture) {
            painter.Context().DrawTexture(*cache->texture, {}, quad.destination, painter.StyleFor(quad, Color::White));
        }
    }
    if (caretIndex < 0) return;
    const auto styled = Styled();
    const std::size_t count = std::min(styled.size(), static_cast<std::size_t>(caretIndex));
    const std::vector<text::StyledChar> prefix(styled.begin(), styled.begin() + static_cast<long>(count));
    const float x = cache->layout.bounds.x + text::MeasureText(prefix, Settings()).x;
    const float height = static_cast<float>(ResolvedFont().LineHeight(fontSize));
    const float top = rect.y + rect.height - cache->layout.bounds.y;
    const UiPainter::Quad caret = painter.Project(Rect(), {rect.x + x, top - height, 1.0f, height});
    const Color caretColor = DrawColor();
    painter.Context().FillRect(caret.destination, caretColor.WithAlpha(caretColor.a * painter.Alpha()));
}

}  // namespace engine::ui
