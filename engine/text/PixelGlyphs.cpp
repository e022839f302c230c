/*
 * Holds a pixel font as text drawings and expands it into padded rows keyed by code point. Plain
 * glyphs are parsed straight from a table; accented letters are assembled from a base glyph and a
 * small mark drawing, so redrawing a base letter also changes its accented forms. Base glyphs have
 * to be in the map before composition starts, because composing looks them up there. Vertical
 * positions are rows of the line box throughout, with negative rows above it, and `top` records
 * where a drawing begins.
 */
#include "engine/text/PixelGlyphs.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

namespace engine::text {
namespace {

// One glyph a line: rows separated by '/', from the top of the line box; an empty row is blank.
struct Drawing {
    char32_t codePoint;
    // Leading slashes push the ink down: "///####" has three blank rows, so its bar lies on row 3.
    // Rows may differ in length, as short ones are padded on the right when parsed, and blank rows
    // at the bottom can be left out.
    std::string_view rows;
};

// Capitals fill rows 0 to 6 and end on the baseline. Most small letters start with "//" to put
// their first ink on row 2, and descenders such as 'g' use an eighth row, row 7. The advance is
// later taken from the drawing's width plus one, so trailing '.' columns in the longest row widen
// the spacing; a space is nothing but such columns.
constexpr Drawing BaseDrawings[] = {
    {U' ', "..."},
    {U'!', "#/#/#/#/#//#"},
    {U'"', "#.#/#.#"},
    {U'#', "/.#.#./#####/.#.#./#####/.#.#."},
    {U'$', "..#../.####/#.#../.###./..#.#/####./..#.."},
    {U'%', "##..#/##..#/...#./..#../.#.../#..##/#..##"},
    {U'&', ".##../#..#./#.#../.#.../#.#.#/#..#./.##.#"},
    {U'\'', "#/#"},
    {U'(', ".#/#./#./#./#./#./.#"},
    {U')', "#./.#/.#/.#/.#/.#/#."},
    {U'*', "/..#../#.#.#/.###./#.#.#/..#.."},
    {U'+', "//..#../..#../#####/..#../..#.."},
    {U',', "/////.#/.#/#."},
    {U'-', "///####"},
    {U'.', "//////#"},
    {U'/', "....#/...#./...#./..#../.#.../.#.../#...."},
    {U'0', ".###./#...#/#..##/#.#.#/##..#/#...#/.###."},
    {U'1', "..#../.##../..#../..#../..#../..#../.###."},
    {U'2', ".###./#...#/....#/...#./..#../.#.../#####"},
    {U'3', ".###./#...#/....#/..##./....#/#...#/.###."},
    {U'4', "...#./..##./.#.#./#..#./#####/...#./...#."},
    {U'5', "#####/#..../####./....#/....#/#...#/.###."},
    {U'6', "..##./.#.../#..../####./#...#/#...#/.###."},
    {U'7', "#####/....#/...#./..#../.#.../.#.../.#..."},
    {U'8', ".###./#...#/#...#/.###./#...#/#...#/.###."},
    {U'9', ".###./#...#/#...#/.####/....#/...#./.##.."},
    {U':', "//#///#"},
    {U';', "//.#///.#/#."},
    {U'<', "...#/..#./.#../#.../.#../..#./...#"},
    {U'=', "//#####//#####"},
    {U'>', "#.../.#../..#./...#/..#./.#../#..."},
    {U'?', ".###./#...#/....#/...#./..#..//..#.."},
    {U'@', ".###./#...#/#.###/#.#.#/#.###/#..../.####"},
    {U'A', ".###./#...#/#...#/#####/#...#/#...#/#...#"},
    {U'B', "####./#...#/#...#/####./#...#/#...#/####."},
    {U'C', ".###./#...#/#..../#..../#..../#...#/.###."},
    {U'D', "####./#...#/#...#/#...#/#...#/#...#/####."},
    {U'E', "#####/#..../#..../####./#..../#..../#####"},
    {U'F', "#####/#..../#..../####./#..../#..../#...."},
    {U'G', ".###./#...#/#..../#.###/#...#/#...#/.####"},
    {U'H', "#...#/#...#/#...#/#####/#...#/#...#/#...#"},
    {U'I', "###/.#./.#./.#./.#./.#./###"},
    {U'J', "..###/...#./...#./...#./...#./#..#./.##.."},
    {U'K', "#...#/#..#./#.#../##.../#.#../#..#./#...#"},
    {U'L', "#..../#..../#..../#..../#..../#..../#####"},
    {U'M', "#...#/##.##/#.#.#/#.#.#/#...#/#...#/#...#"},
    {U'N', "#...#/#...#/##..#/#.#.#/#..##/#...#/#...#"},
    {U'O', ".###./#...#/#...#/#...#/#...#/#...#/.###."},
    {U'P', "####./#...#/#...#/####./#..../#..../#...."},
    {U'Q', ".###./#...#/#...#/#...#/#.#.#/#..#./.##.#"},
    {U'R', "####./#...#/#...#/####./#.#../#..#./#...#"},
    {U'S', ".####/#..../#..../.###./....#/....#/####."},
    {U'T', "#####/..#../..#../..#../..#../..#../..#.."},
    {U'U', "#...#/#...#/#...#/#...#/#...#/#...#/.###."},
    {U'V', "#...#/#...#/#...#/#...#/#...#/.#.#./..#.."},
    {U'W', "#...#/#...#/#...#/#.#.#/#.#.#/#.#.#/.#.#."},
    {U'X', "#...#/#...#/.#.#./..#../.#.#./#...#/#...#"},
    {U'Y', "#...#/#...#/.#.#./..#../..#../..#../..#.."},
    {U'Z', "#####/....#/...#./..#../.#.../#..../#####"},
    {U'[', "##/#./#./#./#./#./##"},
    {U'\\', "#..../.#.../.#.../..#../...#./...#./....#"},
    {U']', "##/.#/.#/.#/.#/.#/##"},
    {U'^', "..#../.#.#./#...#"},
    {U'_', "///////#####"},
    {U'`', "#./.#"},
    {U'a', "//.###./....#/.####/#...#/.####"},
    {U'b', "#..../#..../####./#...#/#...#/#...#/####."},
    {U'c', "//.###./#..../#..../#...#/.###."},
    {U'd', "....#/....#/.####/#...#/#...#/#...#/.####"},
    {U'e', "//.###./#...#/#####/#..../.###."},
    {U'f', "..##/.#../####/.#../.#../.#../.#.."},
    {U'g', "//.####/#...#/#...#/.####/....#/.###."},
    {U'h', "#..../#..../####./#...#/#...#/#...#/#...#"},
    {U'i', "#//#/#/#/#/#"},
    {U'j', "..#//..#/..#/..#/..#/..#/##."},
    {U'k', "#.../#.../#..#/#.#./##../#.#./#..#"},
    {U'l', "##./.#./.#./.#./.#./.#./.##"},
    {U'm', "//####./#.#.#/#.#.#/#.#.#/#.#.#"},
    {U'n', "//####./#...#/#...#/#...#/#...#"},
    {U'o', "//.###./#...#/#...#/#...#/.###."},
    {U'p', "//####./#...#/#...#/####./#..../#...."},
    {U'q', "//.####/#...#/#...#/.####/....#/....#"},
    {U'r', "//#.##./##..#/#..../#..../#...."},
    {U's', "//.####/#..../.###./....#/####."},
    {U't', ".#../.#../####/.#../.#../.#../..##"},
    {U'u', "//#...#/#...#/#...#/#...#/.####"},
    {U'v', "//#...#/#...#/#...#/.#.#./..#.."},
    {U'w', "//#...#/#...#/#.#.#/#.#.#/.#.#."},
    {U'x', "//#...#/.#.#./..#../.#.#./#...#"},
    {U'y', "//#...#/#...#/#...#/.####/....#/.###."},
    {U'z', "//#####/...#./..#../.#.../#####"},
    {U'{', "..#/.#./.#./#../.#./.#./..#"},
    {U'|', "#/#/#/#/#/#/#/#"},
    {U'}', "#../.#./.#./..#/.#./.#./#.."},
    {U'~', "//.#.#/#.#."},
    // Latin-1 signs and letters that are not a base letter with a mark
    {U'\u00A0', "..."},
    {U'\u00A1', "//#//#/#/#/#"},
    {U'\u00A2', "/..#../.####/#.#../#.#../.####/..#.."},
    {U'\u00A3', "..##./.#..#/.#.../###../.#.../.#..#/#####"},
    {U'\u00A4', "/#...#/.###./.#.#./.###./#...#"},
    {U'\u00A5', "#...#/.#.#./..#../#####/..#../#####/..#.."},
    {U'\u00A6', "#/#/#//#/#/#"},
    {U'\u00A7', ".###./#..../.###./#...#/.###./....#/.###."},
    {U'\u00A8', "#.#"},
    {U'\u00A9', ".###./#...#/#.#.#/##..#/#.#.#/#...#/.###."},
    {U'\u00AA', ".##./...#/.###/#..#/.###//####"},
    {U'\u00AB', "//..#.#/.#.#./#.#../.#.#./..#.#"},
    {U'\u00AC', "///#####/....#"},
    {U'\u00AD', "///####"},
    {U'\u00AE', ".###./#...#/##..#/#.#.#/##..#/#.#.#/.###."},
    {U'\u00AF', "####"},
    {U'\u00B0', ".#./#.#/.#."},
    {U'\u00B1', "..#../..#../#####/..#../..#..//#####"},
    {U'\u00B2', "##./..#/.#./###"},
    {U'\u00B3', "##./..#/.#./..#/##."},
    {U'\u00B4', ".#/#."},
    {U'\u00B5', "//#...#/#...#/#...#/##..#/#.##./#...."},
    {U'\u00B6', ".####/###.#/###.#/.##.#/..#.#/..#.#/..#.#"},
    {U'\u00B7', "///#"},
    {U'\u00B8', "///////.#/#."},
    {U'\u00B9', ".#./##./.#./.#./###"},
    {U'\u00BA', ".##./#..#/#..#/.##.//####"},
    {U'\u00BB', "//#.#../.#.#./..#.#/.#.#./#.#.."},
    {U'\u00BC', "#...#/#..#./#.#../.#.#./#.##./..###/...#."},
    {U'\u00BD', "#...#/#..#./#.#../.#.##/#...#/...#./...##"},
    {U'\u00BE', "##..#/.#.#./#.#../.#.#./#.##./..###/...#."},
    {U'\u00BF', "..#..//..#../.#.../#..../#...#/.###."},
    {U'\u00C6', ".####/#.#../#.#../#####/#.#../#.#../#.###"},
    {U'\u00D0', "####./.#..#/.#..#/###.#/.#..#/.#..#/####."},
    {U'\u00D7', "//#...#/.#.#./..#../.#.#./#...#"},
    {U'\u00D8', ".###./#..##/#.#.#/#.#.#/#.#.#/##..#/.###."},
    {U'\u00DE', "#..../####./#...#/#...#/####./#..../#...."},
    {U'\u00DF', ".##../#..#./#..#./#.##./#...#/#...#/#.##."},
    {U'\u00E6', "//####./..#.#/.####/#.#../.####"},
    {U'\u00F0', ".#.#./..#../.#.#./....#/.####/#...#/.###."},
    {U'\u00F7', "//..#..//#####//..#.."},
    {U'\u00F8', "//.###./#..##/#.#.#/##..#/.###."},
    {U'\u00FE', "#..../#..../####./#...#/#...#/####./#..../#...."},
    // Beyond Latin-1
    {U'\u0131', "//#/#/#/#/#"},
    {U'\u2013', "///#####"},
    {U'\u2014', "///#######"},
    {U'\u2018', ".#/#./##"},
    {U'\u2019', "##/.#/#."},
    {U'\u201C', ".#.#/#.#./##.##"},
    {U'\u201D', "##.##/.#.#/#.#."},
    {U'\u2022', "//.##/####/####/.##"},
    {U'\u2026', "//////#.#.#"},
    {U'\u20AC', "..###/.#.../####./.#.../####./.#.../..###"},
    {U'\u25CF', "/.###./#####/#####/#####/.###."},
    {U'\uFFFD', "####/#..#/#..#/#..#/#..#/#..#/####"},
};

// A new mark needs a drawing in MarkRows. Compose places it above the base unless it is the
// cedilla, so another mark that hangs below would need its own case there too.
enum class Mark { Grave, Acute, Circumflex, Tilde, Diaeresis, Ring, Cedilla };

// Marks are drawn without blank rows at the top or bottom, because Compose counts all their rows
// as height: a blank last row would widen the gap to the letter. Acute and cedilla share the same
// rows and differ just in where they are placed.
std::string_view MarkRows(Mark mark) {
    switch (mark) {
        case Mark::Grave:
            return "#./.#";
        case Mark::Acute:
            return ".#/#.";
        case Mark::Circumflex:
            return ".#./#.#";
        case Mark::Tilde:
            return ".##.#/#.##.";
        case Mark::Diaeresis:
            return "#.#";
        case Mark::Ring:
            return ".#./#.#/.#.";
        case Mark::Cedilla:
            return ".#/#.";
    }
    return "";
}

// Refers to its base by code point, which has to be in the glyph map by the time this entry is
// composed.
struct Composed {
    char32_t codePoint;
    char32_t base;
    Mark mark;
};

constexpr Composed ComposedLetters[] = {
    {U'\u00C0', U'A', Mark::Grave},          {U'\u00C1', U'A', Mark::Acute},
    {U'\u00C2', U'A', Mark::Circumflex},     {U'\u00C3', U'A', Mark::Tilde},
    {U'\u00C4', U'A', Mark::Diaeresis},      {U'\u00C5', U'A', Mark::Ring},
    {U'\u00C7', U'C', Mark::Cedilla},        {U'\u00C8', U'E', Mark::Grave},
    {U'\u00C9', U'E', Mark::Acute},          {U'\u00CA', U'E', Mark::Circumflex},
    {U'\u00CB', U'E', Mark::Diaeresis},      {U'\u00CC', U'I', Mark::Grave},
    {U'\u00CD', U'I', Mark::Acute},          {U'\u00CE', U'I', Mark::Circumflex},
    {U'\u00CF', U'I', Mark::Diaeresis},      {U'\u00D1', U'N', Mark::Tilde},
    {U'\u00D2', U'O', Mark::Grave},          {U'\u00D3', U'O', Mark::Acute},
    {U'\u00D4', U'O', Mark::Circumflex},     {U'\u00D5', U'O', Mark::Tilde},
    {U'\u00D6', U'O', Mark::Diaeresis},      {U'\u00D9', U'U', Mark::Grave},
    {U'\u00DA', U'U', Mark::Acute},          {U'\u00DB', U'U', Mark::Circumflex},
    {U'\u00DC', U'U', Mark::Diaeresis},      {U'\u00DD', U'Y', Mark::Acute},
    {U'\u00E0', U'a', Mark::Grave},          {U'\u00E1', U'a', Mark::Acute},
    {U'\u00E2', U'a', Mark::Circumflex},     {U'\u00E3', U'a', Mark::Tilde},
    {U'\u00E4', U'a', Mark::Diaeresis},      {U'\u00E5', U'a', Mark::Ring},
    {U'\u00E7', U'c', Mark::Cedilla},        {U'\u00E8', U'e', Mark::Grave},
    {U'\u00E9', U'e', Mark::Acute},          {U'\u00EA', U'e', Mark::Circumflex},
    {U'\u00EB', U'e', Mark::Diaeresis},      {U'\u00EC', U'\u0131', Mark::Grave},
    {U'\u00ED', U'\u0131', Mark::Acute},     {U'\u00EE', U'\u0131', Mark::Circumflex},
    {U'\u00EF', U'\u0131', Mark::Diaeresis}, {U'\u00F1', U'n', Mark::Tilde},
    {U'\u00F2', U'o', Mark::Grave},          {U'\u00F3', U'o', Mark::Acute},
    {U'\u00F4', U'o', Mark::Circumflex},     {U'\u00F5', U'o', Mark::Tilde},
    {U'\u00F6', U'o', Mark::Diaeresis},      {U'\u00F9', U'u', Mark::Grave},
    {U'\u00FA', U'u', Mark::Acute},          {U'\u00FB', U'u', Mark::Circumflex},
    {U'\u00FC', U'u', Mark::Diaeresis},      {U'\u00FD', U'y', Mark::Acute},
    {U'\u00FF', U'y', Mark::Diaeresis},
};

// Keeps empty pieces, since they are the blank rows that set the vertical position: "//#" gives
// "", "" and "#". The result has at least one row, and a trailing slash would add an empty one at
// the end.
std::vector<std::string> SplitRows(std::string_view text) {
    std::vector<std::string> rows;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = text.find('/', start);
        // Without another slash the piece runs to the end of the text; otherwise its length is the
        // distance to the slash.
        rows.emplace_back(text.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos) return rows;
        start = slash + 1;
    }
}

// Makes the drawing rectangular. The longest row sets the width and shorter ones are filled with
// '.', so ';' with its blank rows becomes seven rows of two characters. Code that scales the glyph
// indexes rows by width without a check and depends on this. `top` stays 0, as table drawings
// start at the top of the line box.
GlyphRows FromDrawing(std::string_view drawing) {
    GlyphRows glyph;
    glyph.rows = SplitRows(drawing);
    for (const auto& row : glyph.rows) glyph.width = std::max(glyph.width, static_cast<int>(row.size()));
    for (auto& row : glyph.rows) row.resize(static_cast<std::size_t>(glyph.width), '.');
    return glyph;
}

// Gives the line-box row, not the index into `rows`, so `top` is added. For 'a' it is 2 and for
// 'A' 0; a drawing without ink falls back to its own top.
int FirstInkRow(const GlyphRows& glyph) {
    for (std::size_t row = 0; row < glyph.rows.size(); ++row) {
        if (glyph.rows[row].find('#') != std::string::npos) return glyph.top + static_cast<int>(row);
    }
    return glyph.top;
}

// Puts the mark centred over the base with one blank row between them (or under its last row for
// a cedilla), growing the drawing upwards or downwards as needed.
GlyphRows Compose(const GlyphRows& base, Mark mark) {
    const GlyphRows markGlyph = FromDrawing(MarkRows(mark));
    const int markHeight = static_cast<int>(markGlyph.rows.size());
    const int baseBottom = base.top + static_cast<int>(base.rows.size());
    // Over 'e' the first ink is on row 2, so a two-row acute starts at 2 - 1 - 2 = -1 and leaves
    // row 1 blank. Over 'E' it starts at -3, above the line box. A cedilla starts right below the
    // last row: row 7 for 'c', which has seven rows.
    const int markTop = mark == Mark::Cedilla ? baseBottom : FirstInkRow(base) - 1 - markHeight;
    // The result spans base and mark together. For 'e' with an acute that is rows -1 up to 7,
    // eight rows in all; with a cedilla 'c' runs from 0 up to 9. Both bottoms are exclusive.
    const int top = std::min(base.top, markTop);
    const int bottom = std::max(baseBottom, markTop + markHeight);
    // A mark can be wider than its base: a diaeresis is three columns and U+0131 one, so the
    // letter is then the part that gets centred.
    const int width = std::max(base.width, markGlyph.width);
    GlyphRows composed;
    composed.top = top;
    composed.width = width;
    composed.rows.assign(static_cast<std::size_t>(bottom - top), std::string(static_cast<std::size_t>(width), '.'));
    auto paint = [&](const GlyphRows& part, int rowOffset) {
        // An odd leftover puts the extra column on the left: a two-wide mark over a five-wide
        // letter starts at (5 - 2 + 1) / 2 = 2. An even leftover is split equally, so a three-wide
        // mark starts at column 1.
        const int left = (width - part.width + 1) / 2;
        for (std::size_t row = 0; row < part.rows.size(); ++row) {
            for (std::size_t column = 0; column < part.rows[row].size(); ++column) {
                // The parts' rows may overlap, as an acute on 'e' uses row 0, which is a blank row
                // of the letter. Copying ink alone keeps one part's empty cells from erasing the
                // other, whichever is painted first.
                if (part.rows[row][column] != '#') continue;
                // Subtracting `top` turns a line-box row into an index. With top = -1 the base
                // moves down one row and the mark lands at index 0, so no index is negative.
                composed
                    .rows[static_cast<std::size_t>(rowOffset - top) + row][static_cast<std::size_t>(left) + column] =
                    '#';
            }
        }
    };
    paint(base, base.top);
    paint(markGlyph, markTop);
    return composed;
}

}  // namespace

// Runs in two passes because composing reads finished base glyphs. A base absent from the map
// makes `at` throw std::out_of_range. For a code point listed twice, emplace keeps the first
// drawing and drops the later one, so a hand-drawn glyph wins over a composed one.
std::unordered_map<char32_t, GlyphRows> BuildPixelGlyphs() {
    std::unordered_map<char32_t, GlyphRows> glyphs;
    for (const Drawing& drawing : BaseDrawings) glyphs.emplace(drawing.codePoint, FromDrawing(drawing.rows));
    for (const Composed& letter : ComposedLetters) {
        glyphs.emplace(letter.codePoint, Compose(glyphs.at(letter.base), letter.mark));
    }
    return glyphs;
}

}  // namespace engine::text
