/*
 * Checks upper, lower and folded case, both for single code points and for whole UTF-8 strings.
 * Upper and lower are not exact inverses: several small letters can share one capital, and a
 * letter with no one-letter counterpart stays as it is. Folding is therefore tested mainly by
 * whether two folded texts are equal.
 */
#include "engine/strings/CaseMapping.hpp"

#include "engine/strings/Utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace engine::strings;

TEST(CaseMapping, MapsLatinGreekAndCyrillic) {
    struct Case {
        std::u32string lower;
        std::u32string upper;
    };
    const Case cases[] = {
        {U"hello, world 42", U"HELLO, WORLD 42"},
        {U"\u00e9t\u00e9 \u00e0 \u00fe\u00f8", U"\u00c9T\u00c9 \u00c0 \u00de\u00d8"},  // été à þø
        {U"\u0142\u00f3d\u017a \u0151", U"\u0141\u00d3D\u0179 \u0150"},                 // łódź ő
        {U"\u03b1\u03b2\u03b3 \u03ac\u03ce", U"\u0391\u0392\u0393 \u0386\u038f"},      // αβγ άώ
        {U"\u043f\u0440\u0438\u0432\u0435\u0442 \u0451\u0457", U"\u041f\u0420\u0418\u0412\u0415\u0422 \u0401\u0407"},
    };
    for (const Case& example : cases) {
        const std::string lower = EncodeUtf8(example.lower);
        const std::string upper = EncodeUtf8(example.upper);
        SCOPED_TRACE(lower);
        EXPECT_EQ(ToUpperInvariant(lower), upper);
        EXPECT_EQ(ToLowerInvariant(upper), lower);
    }
}

TEST(CaseMapping, OneWayAndUnchangedCharacters) {
    EXPECT_EQ(ToUpperInvariant(U'\u00ff'), U'\u0178');  // ÿ -> Ÿ, outside Latin-1
    EXPECT_EQ(ToUpperInvariant(U'\u03c2'), U'\u03a3');  // final sigma
    // The way back leads to plain sigma, so U+03C2 goes to U+03A3 and then to U+03C3, not to
    // itself.
    EXPECT_EQ(ToLowerInvariant(U'\u03a3'), U'\u03c3');
    EXPECT_EQ(ToUpperInvariant(U'\u00b5'), U'\u039c');  // micro sign
    EXPECT_EQ(ToUpperInvariant(U'\u00df'), U'\u00df');  // sharp s has no one-letter capital
    EXPECT_EQ(ToUpperInvariant(U'\u0131'), U'\u0131');  // dotless i keeps its case
    EXPECT_EQ(ToLowerInvariant(U'\u0130'), U'\u0130');
    EXPECT_EQ(ToUpperInvariant(U'\u00d7'), U'\u00d7');  // multiplication sign
    EXPECT_EQ(ToLowerInvariant(U'\u00f7'), U'\u00f7');
    EXPECT_EQ(ToUpperInvariant(U'\u4e2d'), U'\u4e2d');
    // U+0138 sits between the pairs U+0136/U+0137 and U+0139/U+013A. Treating it as the small half
    // of a pair would wrongly give U+0137.
    EXPECT_EQ(ToUpperInvariant(U'\u0138'), U'\u0138');  // kra
}

TEST(CaseMapping, PairRunsAlternate) {
    // Latin Extended-A changes parity at U+0139 and U+0179; Cyrillic at U+04C1.
    for (const char32_t upper : {U'\u0100', U'\u0136', U'\u0139', U'\u0147', U'\u014a', U'\u0176', U'\u0179',
                                 U'\u017d', U'\u0460', U'\u04c1', U'\u04d0'}) {
        SCOPED_TRACE(static_cast<unsigned>(upper));
        // Each sample is the capital of a pair, with its small letter one above. Latin capitals
        // are even at U+0136, odd at U+0139 and even again at U+014A, so one parity test cannot
        // serve the whole block.
        EXPECT_EQ(ToLowerInvariant(upper), upper + 1);
        EXPECT_EQ(ToUpperInvariant(upper + 1), upper);
        EXPECT_EQ(ToUpperInvariant(upper), upper);
        EXPECT_EQ(ToLowerInvariant(upper + 1), upper + 1);
    }
}

TEST(CaseMapping, FoldedTextsMatchWhenTheyDifferOnlyInCase) {
    struct Case {
        std::string first;
        std::string second;
        bool isSame;
    };
    const Case cases[] = {
        {"Victim1", "vICTIM1", true},
        {"zo\u00eb", "ZO\u00cb", true},
        {"\u039f\u0394\u03a5\u03a3\u03a3\u0395\u03a5\u03a3",  // ending in final sigma
         "\u03bf\u03b4\u03c5\u03c3\u03c3\u03b5\u03c5\u03c2", true},
        {"\u0411\u043e\u0440\u0438\u0441", "\u0431\u041e\u0420\u0418\u0421", true},
        {"\u00b5", "\u03bc", true},  // micro sign and mu
        {"zoe", "zo\u00eb", false},
        {"stra\u00dfe", "strasse", false},  // no one-letter capital: left as it is
    };
    for (const Case& example : cases) {
        SCOPED_TRACE(example.first + " / " + example.second);
        // Lowering alone would fail the sigma row: the capital at the end becomes plain sigma,
        // while the final sigma in the other text is already small and would stay different.
        EXPECT_EQ(FoldCase(example.first) == FoldCase(example.second), example.isSame);
    }
    // Equality alone would also hold if folding went to capitals; this fixes the result as small
    // letters.
    EXPECT_EQ(FoldCase("Zo\u00cb"), "zo\u00eb");
}

TEST(CaseMapping, MalformedTextBecomesReplacementCharacters) {
    // The literals are split because b and B are hex digits and would otherwise be read as part of
    // the escape before them.
    EXPECT_EQ(ToUpperInvariant("a\xFF" "b"), "A\xEF\xBF\xBD" "B");
}

}  // namespace
