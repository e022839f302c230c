#include "engine/text/Font.hpp"
#include "engine/text/FontLibrary.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using engine::text::Font;
using engine::text::FontLibrary;
using engine::text::Glyph;

namespace {

int Ink(const Glyph& glyph) {
    return static_cast<int>(std::count_if(glyph.coverage.begin(), glyph.coverage.end(), [](auto c) { return c > 0; }));
}

}  // namespace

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
    std::vector<char32_t> codePoints{U'\u25CF', U'\u2026', U'\u2013'};
    for (char32_t c = 0x20; c <= 0x7E; ++c) codePoints.push_back(c);
    for (char32_t c = 0xA0; c <= 0xFF; ++c) codePoints.push_back(c);
    for (char32_t c : codePoints) {
        EXPECT_TRUE(font.HasPixelGlyph(c)) << static_cast<int>(c);
        const bool isBlank = c == U' ' || c == U'\u00A0';
        EXPECT_EQ(Ink(font.GlyphFor(c, 8)) == 0, isBlank) << static_cast<int>(c);
    }
    // Accented letters are their base letter plus a mark above (or a cedilla below).
    const Glyph& e = font.GlyphFor(U'e', 8);
    const Glyph& eAcute = font.GlyphFor(U'\u00E9', 8);
    EXPECT_EQ(Ink(eAcute), Ink(e) + 2);
    EXPECT_LT(font.GlyphFor(U'\u00C4', 8).top, 0);  // over a capital the mark sits above the line box
    EXPECT_GT(font.GlyphFor(U'\u00C7', 8).height, font.GlyphFor(U'C', 8).height);
}

TEST(FontLibrary, LargerSizesScalePixelsByWholeSteps) {
    FontLibrary library;
    const Font& font = library.Default();
    const Glyph& small = font.GlyphFor(U'A', 8);
    const Glyph& large = font.GlyphFor(U'A', 24);
    EXPECT_EQ(font.ScaleFor(24), 3);
    EXPECT_EQ(font.ScaleFor(11), 1);
    EXPECT_EQ(font.ScaleFor(12), 2);
    EXPECT_EQ(large.width, small.width * 3);
    EXPECT_EQ(Ink(large), Ink(small) * 9);
    EXPECT_EQ(large.At(0, 0), small.At(0, 0));
    EXPECT_EQ(large.At(3, 3), small.At(1, 1));
}

TEST(FontLibrary, OtherScriptsComeFromTheTrueTypeFallback) {
    FontLibrary library;
    if (!library.HasFallback()) GTEST_SKIP() << "DejaVu Sans is not installed";
    const Font& font = library.Default();
    const Glyph& cyrillic = font.GlyphFor(U'\u0416', 16);
    EXPECT_GT(Ink(cyrillic), 0);
    EXPECT_GT(cyrillic.advance, 0);
    // DejaVu has no CJK: the box.
    EXPECT_EQ(&font.GlyphFor(U'\u4E2D', 8), &font.GlyphFor(U'\uFFFD', 8));
}

TEST(FontLibrary, MissingFallbackGivesBoxes) {
    FontLibrary library("/nonexistent");
    EXPECT_FALSE(library.HasFallback());
    const Font& font = library.Default();
    EXPECT_EQ(&font.GlyphFor(U'\u0416', 8), &font.GlyphFor(U'\uFFFD', 8));
}
