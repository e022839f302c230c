/*
 * Checks how markup text becomes a list of characters that each carry their own style, and how
 * escaping stops text from being read as markup. Each test parses a string on top of Base, turns
 * the result back into UTF-8 with Plain to see which characters survived, and then looks at styles
 * by index. The index counts shown characters, so the text is asserted first where indices follow.
 */
#include "engine/strings/Utf8.hpp"
#include "engine/text/RichText.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::Color;
using engine::text::ParseRichText;
using engine::text::StyledChar;
using engine::text::TextStyle;

namespace {

// The style that characters have outside any tag; the tests compare against its white colour and
// size 8.
const TextStyle Base{Color::White, 8, false, false};

std::string Plain(const std::vector<StyledChar>& chars) {
    std::u32string codePoints;
    for (const auto& c : chars) codePoints += c.codePoint;
    return engine::strings::EncodeUtf8(codePoints);
}

}  // namespace

TEST(RichText, TagsStyleTheCharactersTheyEnclose) {
    // Eight characters remain once the tags are gone, so index 0 is "r" and index 7 is "n".
    const auto chars = ParseRichText(
        "<color=#ff0000>r</color><color=#00FF0080>g</color><b>B<u>U</u></b><size=16>S</size>"
        "<color=orange>o</color><COLOR=\"grey\">y</color>n",
        Base);
    ASSERT_EQ(Plain(chars), "rgBUSoyn");
    EXPECT_EQ(chars[0].style.color, Color::Red);
    // The optional fourth hex pair is alpha: 0x80 is 128, so 128 / 255.
    EXPECT_NEAR(chars[1].style.color.a, 128.0f / 255.0f, 1e-6f);
    EXPECT_EQ(chars[1].style.color.g, 1.0f);
    EXPECT_TRUE(chars[2].style.isBold);
    EXPECT_FALSE(chars[2].style.isUnderline);
    EXPECT_TRUE(chars[3].style.isBold && chars[3].style.isUnderline);
    EXPECT_EQ(chars[4].style.size, 16);
    EXPECT_FALSE(chars[4].style.isBold);
    EXPECT_NEAR(chars[5].style.color.g, 0.5019608f, 1e-6f);
    // The tag is in capitals, its value is quoted and the colour is spelled "grey"; all three
    // forms are accepted.
    EXPECT_EQ(chars[6].style.color, Color::Gray);
    // The last character follows every closing tag, so equality with Base shows that each
    // attribute was restored.
    EXPECT_EQ(chars[7].style, Base);
}

TEST(RichText, NestedColoursReturnToTheOuterOne) {
    const auto chars = ParseRichText("<color=red>a<color=blue>b</color>c</color>d", Base);
    ASSERT_EQ(Plain(chars), "abcd");
    EXPECT_EQ(chars[0].style.color, Color::Red);
    EXPECT_EQ(chars[1].style.color, Color::Blue);
    // Closing blue uncovers red and not the base colour, so open colours have to be kept as a
    // stack.
    EXPECT_EQ(chars[2].style.color, Color::Red);
    EXPECT_EQ(chars[3].style.color, Color::White);
}

TEST(RichText, UnknownAndMalformedTagsShowAsWritten) {
    // A tag that cannot be applied stays visible, including a closing tag with nothing open. In
    // "<<b>x</b>>" the first "<" is plain text, the bold pair is consumed, and "<x>" is left. An
    // unclosed noparse runs to the end of the input.
    const struct {
        const char* input;
        const char* shown;
    } cases[] = {
        {"<i>x</i>", "<i>x</i>"},
        {"<color=#12>x", "<color=#12>x"},
        {"<color=#gg0000>x", "<color=#gg0000>x"},
        {"<color=notacolour>x", "<color=notacolour>x"},
        {"<size=0>x<size=-3>y<size=abc>z<size=9999>w", "<size=0>x<size=-3>y<size=abc>z<size=9999>w"},
        {"a<b", "a<b"},
        {"</b>a</color></size></u>", "</b>a</color></size></u>"},
        {"<<b>x</b>>", "<x>"},
        {"1 < 2 > 0", "1 < 2 > 0"},
        {"<noparse><b>x</b></noparse><b>y", "<b>x</b>y"},
        {"<noparse>open to the end <b>", "open to the end <b>"},
        {"line\nbreak", "line\nbreak"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Plain(ParseRichText(c.input, Base)), c.shown) << c.input;
    }
}

TEST(RichText, EscapedTextAlwaysShowsLiterally) {
    // Includes inputs that try to close a noparse section themselves, in mixed case, twice or cut
    // short.
    const char* hostile[] = {
        "</noparse><color=red>x",
        "</NOPARSE><b>bold?</b>",
        "<noparse></noparse></noparse>",
        "</noparse",
        "<",
        "<<<>>>",
        "<size=200>big</size><u>under</u>",
        "plain name",
        "",
        "\xF0\x9F\x98\x80 <color=#ff0000>emoji",
        "a</noparse>b</noparse>c",
    };
    for (const char* input : hostile) {
        const std::string escaped = engine::text::EscapeRichText(input);
        // The yellow wrapper shows two things at once: the escaped text leaves the surrounding
        // tags working, and nothing inside it changes colour, weight, underline or size.
        const auto chars = ParseRichText("<color=yellow>" + escaped + "</color>", Base);
        EXPECT_EQ(Plain(chars), input) << input;
        for (const auto& c : chars) {
            EXPECT_EQ(c.style.color, Color::Yellow) << input;
            EXPECT_FALSE(c.style.isBold || c.style.isUnderline) << input;
            EXPECT_EQ(c.style.size, 8) << input;
        }
    }
}
