#include "engine/text/Font.hpp"

#include "engine/text/PixelGlyphs.hpp"
#include "engine/text/TrueTypeFont.hpp"

#include <algorithm>

namespace engine::text {

Font::Font(std::string fontName, int size, std::unordered_map<char32_t, Glyph> drawn)
    : name(std::move(fontName)), nativeSize(size), glyphs(std::move(drawn)) {}

int Font::Ascent(int size) const { return PixelAscent * nativeSize / PixelLineHeight * ScaleFor(size); }

int Font::ScaleFor(int size) const {
    if (size <= nativeSize) return 1;
    return std::max(1, (size + nativeSize / 2) / nativeSize);
}

const Glyph& Font::GlyphFor(char32_t codePoint, int size) const {
    const int scale = ScaleFor(size);
    if (auto found = glyphs.find(codePoint); found != glyphs.end()) return Scaled(codePoint, found->second, scale);
    if (fallback) {
        if (const Glyph* rendered = fallback->GlyphFor(codePoint, LineHeight(size), Ascent(size))) return *rendered;
    }
    return Scaled(U'\uFFFD', glyphs.at(U'\uFFFD'), scale);
}

const Glyph& Font::Scaled(char32_t codePoint, const Glyph& glyph, int scale) const {
    if (scale == 1) return glyph;
    const std::uint64_t key = (static_cast<std::uint64_t>(scale) << 32) | codePoint;
    if (auto cached = scaledGlyphs.find(key); cached != scaledGlyphs.end()) return cached->second;
    Glyph scaled;
    scaled.width = glyph.width * scale;
    scaled.height = glyph.height * scale;
    scaled.left = glyph.left * scale;
    scaled.top = glyph.top * scale;
    scaled.advance = glyph.advance * scale;
    scaled.coverage.resize(static_cast<std::size_t>(scaled.width) * static_cast<std::size_t>(scaled.height));
    for (int y = 0; y < scaled.height; ++y) {
        for (int x = 0; x < scaled.width; ++x) {
            scaled.coverage[static_cast<std::size_t>(y * scaled.width + x)] = glyph.At(x / scale, y / scale);
        }
    }
    return scaledGlyphs.emplace(key, std::move(scaled)).first->second;
}

}  // namespace engine::text
