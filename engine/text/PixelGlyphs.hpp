#pragma once

#include <string>
#include <unordered_map>
#include <vector>

/// The drawings of our own 8-pixel font: rows of '#' (ink) and '.' (empty), first row on top.
namespace engine::text {

/// One drawn glyph: rows top-down, and the row of the line box where the first row sits
/// (0 = top of the line; accents over capitals sit above it, at negative rows).
struct GlyphRows {
    std::vector<std::string> rows;
    int top = 0;
    int width = 0;
};

/// Line box of the drawings: 7 rows above the baseline and 1 below.
constexpr int PixelLineHeight = 8;
constexpr int PixelAscent = 7;

/// Printable ASCII, Latin-1 Supplement (accented letters composed from base letters and marks),
/// a few punctuation marks beyond Latin-1 and the replacement box used for missing glyphs.
[[nodiscard]] std::unordered_map<char32_t, GlyphRows> BuildPixelGlyphs();

}  // namespace engine::text
