/*
 * Checks the path from styled characters to pixels: characters are measured or laid out into
 * lines, placed glyphs and underlines, and a layout is then rendered into an image. The fixture
 * supplies default settings, plain characters and a readable form of the lines. Expected positions
 * are worked out by hand from the 8-pixel font, whose "A" and "B" advance 6 pixels and whose lines
 * lie 2 pixels apart. The image tests count runs of ink instead of comparing whole pictures.
 */
#include "engine/strings/Utf8.hpp"
#include "engine/text/Font.hpp"
#include "engine/text/FontLibrary.hpp"
#include "engine/text/TextImage.hpp"
#include "engine/text/TextLayout.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using engine::Color;
using engine::Vec2;
using namespace engine::text;

namespace {

class TextLayoutTest : public ::testing::Test {
protected:
    // The settings hold a pointer to a font owned by the fixture's library, so they must not
    // outlive the test.
    TextLayoutSettings Settings(bool isWrapping = true, TextOverflow overflow = TextOverflow::Overflow) const {
        TextLayoutSettings settings;
        settings.font = &library.Default();
        settings.fontSize = 8;
        settings.isWrapping = isWrapping;
        settings.overflow = overflow;
        return settings;
    }

    // The size sits in each character's style, apart from the fontSize in the settings; the
    // measuring test varies it alone.
    static std::vector<StyledChar> Chars(std::string_view text, int size = 8) {
        return PlainText(text, TextStyle{Color::White, size, false, false});
    }

    static std::vector<std::string> Lines(const TextLayout& layout) {
        std::vector<std::string> lines;
        for (const auto& line : layout.lines) lines.push_back(engine::strings::EncodeUtf8(line));
        return lines;
    }

    // Pointing at a missing directory rules out the fallback font, so results do not depend on
    // what the machine has installed.
    FontLibrary library{"/nonexistent"};
};

}  // namespace

TEST_F(TextLayoutTest, MeasuresAdvancesSizesAndSpacing) {
    // "AB" is 6 + 6 = 12 wide, and "A\nBB" is 8 + 2 + 8 = 18 high. Spacing is a percentage of the
    // size: 50 at size 8 adds 4 after both letters, 12 + 8 = 20. Text without characters still has
    // the height of one line.
    const struct {
        const char* text;
        int size;
        float characterSpacing;
        Vec2 expected;
    } cases[] = {
        {"AB", 8, 0.0f, {12.0f, 8.0f}},     {"AB ", 8, 0.0f, {12.0f, 8.0f}},  // trailing blanks do not count
        {"A\nBB", 8, 0.0f, {12.0f, 18.0f}}, {"il", 8, 0.0f, {6.0f, 8.0f}},   {"AB", 16, 0.0f, {24.0f, 16.0f}},
        {"AB", 8, 50.0f, {20.0f, 8.0f}},  // +4 pixels after each character at size 8
        {"", 8, 0.0f, {0.0f, 8.0f}},
    };
    for (const auto& c : cases) {
        TextLayoutSettings settings = Settings(false);
        settings.characterSpacing = c.characterSpacing;
        const Vec2 size = MeasureText(Chars(c.text, c.size), settings);
        EXPECT_FLOAT_EQ(size.x, c.expected.x) << c.text << " " << c.size;
        EXPECT_FLOAT_EQ(size.y, c.expected.y) << c.text << " " << c.size;
    }
    TextLayoutSettings spaced = Settings();
    spaced.lineSpacing = 50.0f;  // 4 pixels more than the font's 2 between lines at size 8
    // Three lines of 8 and two gaps of 2 + 4 make 36.
    EXPECT_FLOAT_EQ(MeasureText(Chars("a\nb\nc"), spaced).y, 8.0f * 3 + 6.0f * 2);
}

TEST_F(TextLayoutTest, WrapsAtSpacesAndBreaksLongWords) {
    // Five "M" fill 30 pixels exactly and still fit, so the limit is inclusive. A word too long
    // for a line is broken between letters, but first moves to a line of its own, which leaves "a"
    // alone. An empty line between two breaks is kept.
    const struct {
        const char* text;
        float width;
        std::vector<std::string> lines;
    } cases[] = {
        {"hello world", 40.0f, {"hello", "world"}}, {"hello world", 58.0f, {"hello world"}},
        {"MMMMMMMMMM", 30.0f, {"MMMMM", "MMMMM"}},  {"a MMMMMMMMMM", 30.0f, {"a", "MMMMM", "MMMMM"}},
        {"one\n\ntwo", 100.0f, {"one", "", "two"}},
    };
    for (const auto& c : cases) {
        const TextLayout layout = LayOutText(Chars(c.text), Settings(), {c.width, 100.0f});
        EXPECT_EQ(Lines(layout), c.lines) << c.text;
        EXPECT_LE(layout.bounds.width, c.width) << c.text;
    }
    // At 40 pixels the text wraps into two lines: 8 + 2 + 8.
    EXPECT_FLOAT_EQ(PreferredHeight(Chars("hello world"), Settings(), 40.0f), 18.0f);
}

TEST_F(TextLayoutTest, EllipsisCutsWhatDoesNotFit) {
    // Room for the ellipsis is taken from the text, and the blank before the cut goes too, so the
    // mark follows "hello" directly.
    const TextLayout oneLine = LayOutText(Chars("hello world"), Settings(false, TextOverflow::Ellipsis), {40.0f, 8.0f});
    EXPECT_TRUE(oneLine.isCut);
    EXPECT_EQ(Lines(oneLine), (std::vector<std::string>{"hello\u2026"}));
    EXPECT_LE(oneLine.bounds.width, 40.0f);

    // A height of 18 holds two lines. "four" would need a third, so the second line is the one
    // that gets the mark, although "three" itself fits.
    const TextLayout wrapped =
        LayOutText(Chars("one two three four"), Settings(true, TextOverflow::Ellipsis), {40.0f, 18.0f});
    EXPECT_EQ(Lines(wrapped), (std::vector<std::string>{"one two", "three\u2026"}));

    // Truncating cuts at the same place but leaves no mark.
    const TextLayout truncated =
        LayOutText(Chars("one two three four"), Settings(true, TextOverflow::Truncate), {40.0f, 18.0f});
    EXPECT_EQ(Lines(truncated), (std::vector<std::string>{"one two", "three"}));

    // Text that fits must come through untouched, even with the ellipsis mode on.
    const TextLayout fits = LayOutText(Chars("one"), Settings(false, TextOverflow::Ellipsis), {40.0f, 8.0f});
    EXPECT_FALSE(fits.isCut);
    EXPECT_EQ(Lines(fits), (std::vector<std::string>{"one"}));
}

TEST_F(TextLayoutTest, AlignsLinesInTheBox) {
    // The text is 12 × 8 in a box of 100 × 39. Centred it starts at (100 - 12) / 2 = 44,
    // right-aligned at 88, and at the bottom at 39 - 8 = 31. Midline uses the 7 inked rows instead
    // of the 8 of the line: (39 - 7) / 2 = 16, one lower than Middle.
    const struct {
        HorizontalAlignment horizontal;
        VerticalAlignment vertical;
        Vec2 origin;
    } cases[] = {
        {HorizontalAlignment::Left, VerticalAlignment::Top, {0.0f, 0.0f}},
        {HorizontalAlignment::Center, VerticalAlignment::Middle, {44.0f, 15.0f}},  // (39 - 8) / 2, floored
        {HorizontalAlignment::Right, VerticalAlignment::Bottom, {88.0f, 31.0f}},
        // Midline centres the drawn pixels: "AB" has ink in rows 0..6 of its line.
        {HorizontalAlignment::Left, VerticalAlignment::Midline, {0.0f, 16.0f}},
    };
    for (const auto& c : cases) {
        TextLayoutSettings settings = Settings(false);
        settings.horizontal = c.horizontal;
        settings.vertical = c.vertical;
        const TextLayout layout = LayOutText(Chars("AB"), settings, {100.0f, 39.0f});
        ASSERT_EQ(layout.glyphs.size(), 2u);
        EXPECT_EQ(layout.glyphs[0].x, static_cast<int>(c.origin.x));
        EXPECT_EQ(layout.glyphs[0].y, static_cast<int>(c.origin.y));
        // The second glyph follows by the advance of "A", whatever the alignment.
        EXPECT_EQ(layout.glyphs[1].x, static_cast<int>(c.origin.x) + 6);
    }
}

TEST_F(TextLayoutTest, MixedSizesShareTheBaselineAndUnderlineJoins) {
    auto chars = ParseRichText("a<size=16>B</size><u>cd</u>", TextStyle{Color::White, 8, false, false});
    const TextLayout layout = LayOutText(chars, Settings(false), {200.0f, 40.0f});
    ASSERT_EQ(layout.glyphs.size(), 4u);
    EXPECT_EQ(layout.glyphs[0].y, 7);  // 8-pixel ascent below the 16-pixel one (14): 14 - 7
    EXPECT_EQ(layout.glyphs[1].y, 0);
    // "c" and "d" share one underline instead of getting one apiece. It starts after "a" (6) and
    // the double-size "B" (12), spans 6 + 6, and lies on the shared baseline at row 14.
    ASSERT_EQ(layout.underlines.size(), 1u);
    EXPECT_EQ(layout.underlines[0].x, 6 + 12);
    EXPECT_EQ(layout.underlines[0].width, 12);
    EXPECT_EQ(layout.underlines[0].y, 14);
}

TEST_F(TextLayoutTest, ImageDrawsGlyphsColoursAndOutline) {
    auto chars = ParseRichText("<color=#ff0000>I</color>", TextStyle{Color::White, 8, false, false});
    const TextLayout layout = LayOutText(chars, Settings(false), {10.0f, 8.0f});
    const TextImage plain = RenderTextImage(layout, {10.0f, 8.0f});
    EXPECT_EQ(plain.width, 10);
    EXPECT_EQ(plain.height, 8);
    // "I": a 3-pixel bar on top, a stem in the middle column.
    EXPECT_EQ(plain.PixelAt(0, 0), Color::Red);
    EXPECT_EQ(plain.PixelAt(1, 3), Color::Red);
    EXPECT_EQ(plain.PixelAt(0, 3), Color::Clear);

    // The outline needs a margin of one pixel around the box, so the box starts at (1, 1) in the
    // image. The coordinates below are written as margin plus position in the plain image.
    const TextImage outlined = RenderTextImage(layout, {10.0f, 8.0f}, {true, Color::Black, 1});
    EXPECT_EQ(outlined.boxX, 1);
    EXPECT_EQ(outlined.boxY, 1);
    EXPECT_EQ(outlined.PixelAt(1 + 1, 1 + 3), Color::Red);
    EXPECT_EQ(outlined.PixelAt(1 + 0, 1 + 3), Color::Black);
    // This pixel lies in the margin, left of the top bar: the outline may leave the text box.
    EXPECT_EQ(outlined.PixelAt(1 - 1, 1 + 0), Color::Black);
    // Column 4 is three to the right of the stem, beyond a one-pixel outline.
    EXPECT_EQ(outlined.PixelAt(1 + 4, 1 + 3), Color::Clear);
}

TEST_F(TextLayoutTest, BoldUsesTheBoldTwinOrThickens) {
    auto bold = ParseRichText("<b>A</b>", TextStyle{Color::White, 8, false, false});
    const TextLayout twin = LayOutText(bold, Settings(false), {50.0f, 8.0f});
    // Comparing addresses shows that the glyph comes from the 8-pixel bold face and was not made
    // by thickening the regular one.
    EXPECT_EQ(twin.glyphs[0].glyph, &library.Find(FontLibrary::Bold8)->GlyphFor(U'A', 8));

    // The 16-pixel bold face has no bolder twin, so bold text in it uses its thickened glyphs. The
    // advance of "A" grows from 14 to 15, which is also the measured width.
    TextLayoutSettings boldFace = Settings(false);
    boldFace.font = library.Find(FontLibrary::Bold16);
    boldFace.fontSize = 16;
    auto big = ParseRichText("<b>A</b>", TextStyle{Color::White, 16, false, false});
    const TextLayout thickened = LayOutText(big, boldFace, {50.0f, 16.0f});
    EXPECT_EQ(thickened.glyphs[0].glyph, &boldFace.font->GlyphFor(U'A', 16, true));
    EXPECT_FLOAT_EQ(MeasureText(big, boldFace).x, 15.0f);
}

namespace {

// Groups of rows with ink, parted by blank rows.
int InkBands(const TextImage& image) {
    int bands = 0;
    bool wasInk = false;
    for (int y = 0; y < image.height; ++y) {
        bool isInk = false;
        for (int x = 0; x < image.width && !isInk; ++x) isInk = image.PixelAt(x, y).a > 0.0f;
        // A band is counted on its first inked row, when the row before it was blank.
        bands += isInk && !wasInk;
        wasInk = isInk;
    }
    return bands;
}

// Ink runs along one image row.
int InkRuns(const TextImage& image, int y, int fromX, int toX) {
    int runs = 0;
    bool wasInk = false;
    for (int x = fromX; x < toX; ++x) {
        const bool isInk = image.PixelAt(x, y).a > 0.0f;
        runs += isInk && !wasInk;
        wasInk = isInk;
    }
    return runs;
}

}  // namespace

TEST_F(TextLayoutTest, LinesOfOneTextHaveBlankRowsBetweenThem) {
    // Descenders over capitals are where lines touch first.
    for (const std::string_view font : {FontLibrary::Regular8, FontLibrary::Bold8, FontLibrary::Heading16}) {
        for (const char* text : {"Hg\nHg", "gyp\nTHE\nqyp"}) {
            SCOPED_TRACE(std::string(font) + ": " + text);
            TextLayoutSettings settings = Settings(false);
            settings.font = library.Find(font);
            // Each face is used at its native size, so its glyphs are drawn unscaled.
            settings.fontSize = settings.font->NativeSize();
            const auto chars = Chars(text, settings.fontSize);
            const Vec2 size = MeasureText(chars, settings);
            const TextLayout layout = LayOutText(chars, settings, size);
            // As many bands as lines means two things: neighbouring lines do not touch, and no
            // line is itself split by a blank row. "gyp\nTHE\nqyp" must give 3.
            EXPECT_EQ(InkBands(RenderTextImage(layout, size)), static_cast<int>(layout.lines.size()));
            EXPECT_LE(layout.bounds.height, size.y);
        }
    }
}

TEST_F(TextLayoutTest, ImageAtAScaleDrawsEveryGlyphAtThatScaleAlike) {
    const auto chars = Chars("mHmHm");
    const TextLayout layout = LayOutText(chars, Settings(false), {30.0f, 8.0f});
    // Whole and fractional scales. The fractional ones are where rounding could make equal letters
    // differ.
    for (const float scale : {1.0f, 1.5625f, 2.0f, 3.75f}) {
        SCOPED_TRACE(scale);
        const TextImage image = RenderTextImage(layout, {30.0f, 8.0f}, {}, scale);
        // A partly covered last column still gets its pixel: 30 × 1.5625 = 46.875 becomes 47.
        EXPECT_EQ(image.width, static_cast<int>(std::ceil(30.0f * scale)));
        // "H" is 7 rows high: 7 × scale, to the pixel.
        int top = image.height;
        int bottom = 0;
        // Finds the first inked row and the row after the last, so bottom - top is the height of
        // the ink. At 1.5625 that should be about 7 × 1.5625 = 10.94 pixels, thus 11.
        for (int y = 0; y < image.height; ++y) {
            if (InkRuns(image, y, 0, image.width) == 0) continue;
            top = std::min(top, y);
            bottom = y + 1;
        }
        EXPECT_NEAR(bottom - top, 7.0f * scale, 0.5f);
        // Each "m" keeps its three stems apart and looks like every other "m".
        const int middle = static_cast<int>(4.5f * scale);
        std::vector<std::vector<bool>> looks;
        for (const PlacedGlyph& placed : layout.glyphs) {
            // The layout points at glyphs shared with the font, so the address is enough to pick
            // out the "m".
            if (placed.glyph != &library.Default().GlyphFor(U'm', 8)) continue;
            // The left edge is the rounded scaled position: a glyph at x = 12 starts at 18.75, so
            // at 19. The width is rounded separately, which gives every copy the same number of
            // columns and makes their looks comparable.
            const int left = static_cast<int>(std::lround(static_cast<float>(placed.x) * scale));
            const int right = left + static_cast<int>(std::lround(5.0f * scale));
            EXPECT_EQ(InkRuns(image, middle, left, right), 3);
            std::vector<bool> look;
            for (int y = 0; y < image.height; ++y) {
                for (int x = left; x < right; ++x) look.push_back(image.PixelAt(x, y).a > 0.0f);
            }
            looks.push_back(std::move(look));
        }
        // Three "m" must have been found, or the comparisons below would read past the end.
        ASSERT_EQ(looks.size(), 3u);
        EXPECT_EQ(looks[0], looks[1]);
        EXPECT_EQ(looks[0], looks[2]);
    }
}
