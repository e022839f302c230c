#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine::text {

class TrueTypeFont;

/// A coverage mask (0 = empty, 255 = full ink), placed relative to the pen: `left` pixels right
/// of the pen and `top` pixels below the top of the line box (negative above it).
struct Glyph {
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
    int advance = 0;
    std::vector<std::uint8_t> coverage;

    [[nodiscard]] std::uint8_t At(int x, int y) const {
        return coverage[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
};

/// The glyph one pixel heavier: ink spreads one pixel to the right, except into a gap one pixel
/// wide, so strokes never merge (the stems of "m", the dots of "…" and "ë" stay apart).
[[nodiscard]] Glyph ThickenedGlyph(const Glyph& glyph);

/// A pixel font at its native size with a TrueType fallback for code points it does not draw.
/// Sizes are in pixels; a size above the native one scales the pixel glyphs by a whole factor.
class Font {
public:
    Font(std::string name, int nativeSize, std::unordered_map<char32_t, Glyph> glyphs);

    [[nodiscard]] const std::string& Name() const { return name; }
    [[nodiscard]] int NativeSize() const { return nativeSize; }
    [[nodiscard]] int LineHeight(int size) const { return nativeSize * ScaleFor(size); }
    [[nodiscard]] int Ascent(int size) const;
    /// Whole-number scale of the pixel glyphs for a requested size (at least 1).
    [[nodiscard]] int ScaleFor(int size) const;
    /// Blank pixels between two lines of one text: a quarter of the line height.
    [[nodiscard]] int LineGap(int size) const { return LineHeight(size) / 4; }
    /// The glyph at the requested size: our drawing, else the fallback's, else the box;
    /// `isThickened` gives it one pixel more weight (bold in a face without a bold twin).
    [[nodiscard]] const Glyph& GlyphFor(char32_t codePoint, int size, bool isThickened = false) const;
    [[nodiscard]] bool HasPixelGlyph(char32_t codePoint) const { return glyphs.contains(codePoint); }

    void SetFallback(const TrueTypeFont* font) { fallback = font; }
    /// The heavier face `<b>` switches to; without one, bold is drawn by thickening.
    void SetBoldFace(const Font* font) { boldFace = font; }
    [[nodiscard]] const Font* BoldFace() const { return boldFace; }

private:
    [[nodiscard]] const Glyph& Unthickened(char32_t codePoint, int size) const;
    [[nodiscard]] const Glyph& Scaled(char32_t codePoint, const Glyph& glyph, int scale) const;

    std::string name;
    int nativeSize;
    std::unordered_map<char32_t, Glyph> glyphs;
    const TrueTypeFont* fallback = nullptr;
    const Font* boldFace = nullptr;
    // Scaled copies, made on first use; keyed by scale then code point.
    mutable std::unordered_map<std::uint64_t, Glyph> scaledGlyphs;
    // Thickened copies, keyed by the glyph they thicken.
    mutable std::unordered_map<const Glyph*, Glyph> thickenedGlyphs;
};

}  // namespace engine::text
