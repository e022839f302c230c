/*
 * Finds the glyph for a code point at a requested size, scaling pixel glyphs by whole factors and
 * thickening them on demand. GlyphFor asks Unthickened, which tries the font's own glyphs, then
 * the fallback font, then the U+FFFD box. Scaled and thickened glyphs are built once and kept in
 * caches that even these const methods fill, so concurrent calls need outside locking.
 */
#include "engine/text/Font.hpp"

#include "engine/strings/CharacterClass.hpp"
#include "engine/text/PixelGlyphs.hpp"
#include "engine/text/TrueTypeFont.hpp"

#include <algorithm>

namespace engine::text {

Glyph ThickenedGlyph(const Glyph& glyph) {
    Glyph thick = glyph;
    thick.width = glyph.width + 1;
    // The advance grows with the width, so the extra column does not eat into the space before the
    // next glyph.
    thick.advance = glyph.advance + 1;
    thick.coverage.assign(static_cast<std::size_t>(thick.width) * static_cast<std::size_t>(thick.height), 0);
    const auto at = [&glyph](int x, int y) { return x >= 0 && x < glyph.width ? glyph.At(x, y) : std::uint8_t{0}; };
    for (int y = 0; y < thick.height; ++y) {
        for (int x = 0; x < thick.width; ++x) {
            // An empty pixel with ink to its right stays empty, or narrow openings would close.
            // The row 1 0 1 becomes 1 0 1 1: the gap survives and only the right edge spreads.
            const bool isOneWideGap = at(x, y) == 0 && at(x + 1, y) > 0;
            const std::uint8_t spread = isOneWideGap ? std::uint8_t{0} : at(x - 1, y);
            thick.coverage[static_cast<std::size_t>(y * thick.width + x)] = std::max(at(x, y), spread);
        }
    }
    return thick;
}

Font::Font(std::string fontName, int size, std::unordered_map<char32_t, Glyph> drawn)
    : name(std::move(fontName)), nativeSize(size), glyphs(std::move(drawn)) {}

int Font::Ascent(int size) const { return PixelAscent * nativeSize / PixelLineHeight * ScaleFor(size); }

int Font::ScaleFor(int size) const {
    if (size <= nativeSize) return 1;
    // Rounds to the nearest whole factor: with a native size of 16, size 39 gives 2 and size 40
    // gives 3.
    return std::max(1, (size + nativeSize / 2) / nativeSize);
}

const Glyph& Font::GlyphFor(char32_t codePoint, int size, bool isThickened) const {
    const Glyph& glyph = Unthickened(codePoint, size);
    if (!isThickened) return glyph;
    // The key is the address of the plain glyph, so each scale has its own entry, and that glyph
    // must stay at its address while the entry exists.
    if (auto cached = thickenedGlyphs.find(&glyph); cached != thickenedGlyphs.end()) return cached->second;
    return thickenedGlyphs.emplace(&glyph, ThickenedGlyph(glyph)).first->second;
}

const Glyph& Font::Unthickened(char32_t codePoint, int size) const {
    // Code points that draw nothing (zero-width space, joiners, direction marks) take no room and
    // never show the missing-glyph box.
    static const Glyph Nothing{};
    // A glyph the font itself supplies takes precedence over this rule.
    if (engine::strings::IsInvisible(codePoint) && !glyphs.contains(codePoint)) return Nothing;
    const int scale = ScaleFor(size);
    if (auto found = glyphs.find(codePoint); found != glyphs.end()) return Scaled(codePoint, found->second, scale);
    if (fallback) {
        // The fallback receives the scaled line height and ascent, so its glyph is returned
        // without passing through Scaled.
        if (const Glyph* rendered = fallback->GlyphFor(codePoint, LineHeight(size), Ascent(size))) return *rendered;
    }
    // The lookup throws if the font has no U+FFFD glyph, so every font must be built with one.
    return Scaled(U'\uFFFD', glyphs.at(U'\uFFFD'), scale);
}

const Glyph& Font::Scaled(char32_t codePoint, const Glyph& glyph, int scale) const {
    if (scale == 1) return glyph;
    // The factor fills the upper 32 bits, keeping sizes apart: factor 2 with U+0041 gives
    // 0x200000041.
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
