/*
 * Checks the built-in pixel fonts through the glyphs that FontLibrary hands out, comparing counts
 * of inked pixels, advances and rows instead of stored pictures. Tests get a Font by name or take
 * the default, ask it for a glyph at a pixel size, and measure the result with small helpers.
 * Where a glyph should be one shared object, addresses are compared. FromRows and ToRows turn '#'
 * and '.' strings into glyphs and back, so thickening can be tested without a font.
 */
#include "engine/text/Font.hpp"
#include "engine/text/FontLibrary.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using engine::text::Font;
using engine::text::FontLibrary;
using engine::text::Glyph;

namespace {

int Ink(const Glyph& glyph) {
    return static_cast<int>(std::count_if(glyph.coverage.begin(), glyph.coverage.end(), [](auto c) { return c > 0; }));
}

}  // namespace

// The two bold names must give more ink for the same letter than their lighter partners at the
// same size. The comparison is relative, so redrawing a letter does not break it as long as bold
// stays heavier.
TEST(FontLibrary, RegistersTheFourPixelFonts) {
    FontLibrary library;
    const struct {
        std::string_view name;
        int lineHeight;
        int advanceOfA;
    } fonts[] = {{FontLibrary::Regular8, 8, 6},
                 {FontLibrary::Bold8, 8, 7},
                 {FontLibrary::Heading16, 16, 13},
                 {FontLibrary::Bold16, 16, 14}};
    for (const auto& expected : fonts) {
        const Font* font = library.Find(expected.name);
        // ASSERT instead of EXPECT, because the next lines dereference the pointer.
        ASSERT_NE(font, nullptr) << expected.name;
        EXPECT_EQ(font->LineHeight(font->NativeSize()), expected.lineHeight);
        EXPECT_EQ(font->GlyphFor(U'A', font->NativeSize()).advance, expected.advanceOfA) << expected.name;
    }
    EXPECT_EQ(library.Find("Arial"), nullptr);
    EXPECT_EQ(&library.Default(), library.Find(FontLibrary::Regular8));
    EXPECT_GT(Ink(library.Find(FontLibrary::Bold8)->GlyphFor(U'H', 8)), Ink(library.Default().GlyphFor(U'H', 8)));
    EXPECT_GT(Ink(library.Find(FontLibrary::Bold16)->GlyphFor(U'H', 16)),
              Ink(library.Find(FontLibrary::Heading16)->GlyphFor(U'H', 16)));
}

TEST(FontLibrary, DrawsPrintableAsciiLatin1AndTheExtraMarks) {
    FontLibrary library;
    const Font& font = library.Default();
    // These three marks lie outside both ranges pushed below, so they have to be listed by hand.
    std::vector<char32_t> codePoints{U'\u25CF', U'\u2026', U'\u2013'};
    for (char32_t c = 0x20; c <= 0x7E; ++c) codePoints.push_back(c);
    for (char32_t c = 0xA0; c <= 0xFF; ++c) codePoints.push_back(c);
    for (char32_t c : codePoints) {
        EXPECT_TRUE(font.HasPixelGlyph(c)) << static_cast<int>(c);
        const bool isBlank = c == U' ' || c == U'\u00A0';
        // Comparing two booleans checks both directions: the space and no-break space must be
        // empty, and any other code point in the list must show ink. That includes U+00AD, which
        // falls inside the Latin-1 range.
        EXPECT_EQ(Ink(font.GlyphFor(c, 8)) == 0, isBlank) << static_cast<int>(c);
    }
    // Accented letters are their base letter plus a mark above (or a cedilla below).
    const Glyph& e = font.GlyphFor(U'e', 8);
    const Glyph& eAcute = font.GlyphFor(U'\u00E9', 8);
    // The acute accent is two pixels, so the letter under it must be the plain "e", pixel for
    // pixel in number.
    EXPECT_EQ(Ink(eAcute), Ink(e) + 2);
    EXPECT_LT(font.GlyphFor(U'\u00C4', 8).top, 0);  // over a capital the mark sits above the line box
    // The cedilla hangs below the letter, so it shows up as extra height.
    EXPECT_GT(font.GlyphFor(U'\u00C7', 8).height, font.GlyphFor(U'C', 8).height);
}

TEST(FontLibrary, LargerSizesScalePixelsByWholeSteps) {
    FontLibrary library;
    const Font& font = library.Default();
    const Glyph& small = font.GlyphFor(U'A', 8);
    const Glyph& large = font.GlyphFor(U'A', 24);
    // The scale is the requested size over the native 8, rounded to a whole number: 24 / 8 = 3, 11
    // / 8 = 1.375 gives 1, and 12 / 8 = 1.5 already gives 2.
    EXPECT_EQ(font.ScaleFor(24), 3);
    EXPECT_EQ(font.ScaleFor(11), 1);
    EXPECT_EQ(font.ScaleFor(12), 2);
    EXPECT_EQ(large.width, small.width * 3);
    // Every source pixel becomes a 3 × 3 block, hence nine times the ink.
    EXPECT_EQ(Ink(large), Ink(small) * 9);
    EXPECT_EQ(large.At(0, 0), small.At(0, 0));
    // Pixel (3, 3) is the first one of the block drawn from source pixel (1, 1), since 3 / 3 = 1.
    EXPECT_EQ(large.At(3, 3), small.At(1, 1));
}

TEST(FontLibrary, OtherScriptsComeFromTheTrueTypeFallback) {
    FontLibrary library;
    // The fallback depends on what the machine has installed, so its absence skips the test
    // instead of failing it.
    if (!library.HasFallback()) GTEST_SKIP() << "DejaVu Sans is not installed";
    const Font& font = library.Default();
    const Glyph& cyrillic = font.GlyphFor(U'\u0416', 16);
    EXPECT_GT(Ink(cyrillic), 0);
    EXPECT_GT(cyrillic.advance, 0);
    // DejaVu has no CJK: the box.
    EXPECT_EQ(&font.GlyphFor(U'\u4E2D', 8), &font.GlyphFor(U'\uFFFD', 8));
}

TEST(FontLibrary, MissingFallbackGivesBoxes) {
    // A directory that does not exist leaves the library without a fallback, yet the pixel fonts
    // still work. A Cyrillic letter, drawn in the test above, then becomes the box.
    FontLibrary library("/nonexistent");
    EXPECT_FALSE(library.HasFallback());
    const Font& font = library.Default();
    EXPECT_EQ(&font.GlyphFor(U'\u0416', 8), &font.GlyphFor(U'\uFFFD', 8));
}

namespace {

// Glyph rows as '#' and '.', for tables of cases.
Glyph FromRows(const std::vector<std::string>& rows) {
    Glyph glyph;
    glyph.height = static_cast<int>(rows.size());
    glyph.width = static_cast<int>(rows.front().size());
    glyph.advance = glyph.width + 1;
    for (const std::string& row : rows) {
        for (char c : row) glyph.coverage.push_back(c == '#' ? 255 : 0);
    }
    return glyph;
}

std::vector<std::string> ToRows(const Glyph& glyph) {
    std::vector<std::string> rows;
    for (int y = 0; y < glyph.height; ++y) {
        std::string row;
        for (int x = 0; x < glyph.width; ++x) row += glyph.At(x, y) > 0 ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

// Separate strokes in each row: thickening must never join two of them.
std::vector<int> StrokesPerRow(const Glyph& glyph) {
    std::vector<int> strokes;
    for (const std::string& row : ToRows(glyph)) {
        int count = 0;
        // A stroke is counted at its left end: a '#' at the row's start or right after a '.'. So
        // "##.#" counts 2.
        for (std::size_t x = 0; x < row.size(); ++x) count += row[x] == '#' && (x == 0 || row[x - 1] == '.');
        strokes.push_back(count);
    }
    return strokes;
}

}  // namespace

// Ink grows one pixel to the right unless that would close a gap one pixel wide. In "#.#.#" both
// gaps stay and just the last stem grows, giving "#.#.##"; the result is one column wider than its
// input.
TEST(ThickenedGlyph, SpreadsRightButNeverFillsAOnePixelGap) {
    const struct {
        std::string row;
        std::string thick;
    } cases[] = {
        {"#.#.#", "#.#.##"},  // the stems of "m" and the dots of "…" stay apart
        {"#..#", "##.##"},    // a wider gap narrows to one pixel
        {"##", "###"},       {"#..", "##.."}, {".#.", ".##."},
    };
    for (const auto& c : cases) {
        const Glyph thick = engine::text::ThickenedGlyph(FromRows({c.row}));
        EXPECT_EQ(ToRows(thick).front(), c.thick) << c.row;
        // FromRows gives the width plus one and thickening adds one more: "##" goes from 3 to 4.
        EXPECT_EQ(thick.advance, static_cast<int>(c.row.size()) + 2) << c.row;
    }
}

TEST(FontLibrary, EveryFaceKeepsTheGapsOfTheDrawings) {
    FontLibrary library;
    const Font& regular = library.Default();
    // Letters and marks with narrow gaps, where a bolder drawing would run together first.
    const std::u32string table = U"mwM\u2026\u00EB\u00F6\u00E4\u00FC\u00C4\u00D6\u00DF\u00E9\u00E7ijg%#&@";
    for (const std::string_view name :
         {FontLibrary::Regular8, FontLibrary::Bold8, FontLibrary::Heading16, FontLibrary::Bold16}) {
        const Font& face = *library.Find(name);
        for (const bool isThickened : {false, true}) {  // <b> in a face without a bold twin thickens it
            for (const char32_t c : table) {
                SCOPED_TRACE(std::string(name) + " U+" + std::to_string(static_cast<int>(c)) +
                             (isThickened ? " thickened" : ""));
                // The regular drawing is taken at the other face's native size, so a 16-pixel face
                // is compared with the 8-pixel drawing doubled, and rows line up one to one.
                const Glyph& drawn = regular.GlyphFor(c, face.NativeSize());
                const Glyph& glyph = face.GlyphFor(c, face.NativeSize(), isThickened);
                EXPECT_EQ(glyph.top, drawn.top);
                EXPECT_EQ(StrokesPerRow(glyph), StrokesPerRow(drawn));
            }
        }
    }
    // A mark sits one blank row above its letter, so it survives the bold faces.
    const Glyph& eDiaeresis = library.Find(FontLibrary::Bold8)->GlyphFor(U'\u00EB', 8);
    const std::vector<int> strokes = StrokesPerRow(eDiaeresis);
    // The first row with two strokes is the pair of dots; the row right below it has to be blank.
    const auto markRow = std::find(strokes.begin(), strokes.end(), 2);
    ASSERT_NE(markRow, strokes.end());
    EXPECT_EQ(*(markRow + 1), 0);
}

TEST(FontLibrary, InvisibleCodePointsTakeNoRoomAndShowNoMissingGlyph) {
    FontLibrary library;
    for (const Font* font : {&library.Default(), library.Find(FontLibrary::Heading16)}) {
        // Zero-width space, zero-width joiner, word joiner and byte order mark: they must not fall
        // through to the missing-glyph box.
        for (char32_t c : {U'\u200B', U'\u200D', U'\u2060', U'\uFEFF'}) {
            const Glyph& glyph = font->GlyphFor(c, font->NativeSize());
            EXPECT_EQ(glyph.advance, 0) << static_cast<int>(c);
            EXPECT_EQ(Ink(glyph), 0) << static_cast<int>(c);
        }
        EXPECT_GT(Ink(font->GlyphFor(U'\u4E00', font->NativeSize())), 0) << "an unknown letter still shows a box";
    }
}
