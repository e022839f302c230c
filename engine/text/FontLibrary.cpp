/*
 * Turns one set of pixel drawings into four fonts, two 8 pixels high and two 16, and links them to
 * TrueType faces for code points the drawings lack. The constructor fills the list in a fixed
 * order and then links entries by index, so the pushes and the index lines have to change
 * together. Lookups hand out pointers to fonts the library keeps owning, valid as long as it
 * lives.
 */
#include "engine/text/FontLibrary.hpp"

#include "engine/text/PixelGlyphs.hpp"
#include "engine/text/TrueTypeFont.hpp"

namespace engine::text {
namespace {

// A drawing at a whole scale, made `weight` pixels heavier for bold faces.
Glyph ToGlyph(const GlyphRows& drawing, int scale, int weight) {
    Glyph glyph;
    glyph.width = drawing.width * scale;
    glyph.height = static_cast<int>(drawing.rows.size()) * scale;
    glyph.top = drawing.top * scale;
    glyph.advance = (drawing.width + 1) * scale;
    glyph.coverage.assign(static_cast<std::size_t>(glyph.width) * static_cast<std::size_t>(glyph.height), 0);
    for (int y = 0; y < glyph.height; ++y) {
        // Integer division repeats each drawing row `scale` times: at scale 2, y = 5 reads row 2.
        // Rows have to be padded to the drawing's full width, as the column index below is
        // unchecked.
        const std::string& row = drawing.rows[static_cast<std::size_t>(y / scale)];
        for (int x = 0; x < glyph.width; ++x) {
            if (row[static_cast<std::size_t>(x / scale)] == '#')
                glyph.coverage[static_cast<std::size_t>(y * glyph.width + x)] = 255;
        }
    }
    // Thickening comes after scaling, so a pass adds one output pixel, not one drawing pixel.
    for (int pass = 0; pass < weight; ++pass) glyph = ThickenedGlyph(glyph);
    return glyph;
}

std::unique_ptr<Font> MakeFont(const std::unordered_map<char32_t, GlyphRows>& drawings, std::string_view name,
                               int scale, int weight) {
    std::unordered_map<char32_t, Glyph> glyphs;
    for (const auto& [codePoint, drawing] : drawings) {
        // Both spaces skip the weight, so they are identical in the regular and bold faces of one
        // scale.
        const bool isSpace = codePoint == U' ' || codePoint == U'\u00A0';
        glyphs.emplace(codePoint, ToGlyph(drawing, scale, isSpace ? 0 : weight));
    }
    return std::make_unique<Font>(std::string(name), PixelLineHeight * scale, std::move(glyphs));
}

}  // namespace

FontLibrary::FontLibrary() : FontLibrary(std::string(DefaultFallbackDirectory)) {}

FontLibrary::FontLibrary(const std::string& fallbackDirectory)
    : fallback(std::make_unique<TrueTypeFont>(fallbackDirectory + "/DejaVuSans.ttf")),
      boldFallback(std::make_unique<TrueTypeFont>(fallbackDirectory + "/DejaVuSans-Bold.ttf")) {
    const auto drawings = BuildPixelGlyphs();
    fonts.push_back(MakeFont(drawings, Regular8, 1, 0));
    fonts.push_back(MakeFont(drawings, Bold8, 1, 1));
    fonts.push_back(MakeFont(drawings, Heading16, 2, 1));
    fonts.push_back(MakeFont(drawings, Bold16, 2, 2));
    // Fonts keep bare pointers to each other and to the fallbacks; all sit behind unique_ptr, so
    // growing the vector moves none of them.
    fonts[0]->SetFallback(fallback.get());
    fonts[1]->SetFallback(boldFallback.get());
    fonts[2]->SetFallback(boldFallback.get());
    fonts[3]->SetFallback(boldFallback.get());
    fonts[0]->SetBoldFace(fonts[1].get());
    fonts[2]->SetBoldFace(fonts[3].get());
}

FontLibrary::~FontLibrary() = default;

const Font* FontLibrary::Find(std::string_view name) const {
    for (const auto& font : fonts) {
        if (font->Name() == name) return font.get();
    }
    // Names match exactly, case included; an unknown one gives null, not the default font.
    return nullptr;
}

bool FontLibrary::HasFallback() const { return fallback->IsLoaded(); }

}  // namespace engine::text
