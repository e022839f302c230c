/*
 * Maps letters between cases by searching small constant tables in a fixed order: offset runs,
 * alternating pairs, then single pairs. The first match wins, and a code point found nowhere is
 * returned as it is. The string versions decode UTF-8, map each code point and encode the result
 * again, while FoldCase chains both directions to build a comparison key.
 */
#include "engine/strings/CaseMapping.hpp"

#include "engine/strings/Utf8.hpp"

#include <array>

namespace engine::strings {

namespace {

// A run where capital and small letters sit a fixed distance apart.
struct OffsetRange {
    // The end of the small-letter run is not stored; ToUpperInvariant derives it from the length
    // of the capital run, so both runs must be equally long.
    char32_t upperFirst;
    char32_t upperLast;
    char32_t lowerFirst;
};

// A run of alternating pairs: the capital on one parity, its small letter right after it.
struct PairRange {
    char32_t first;
    char32_t last;
};

// Single pairs that fit neither pattern.
struct Pair {
    char32_t upper;
    char32_t lower;
};

// Gaps between runs are deliberate limits: 0xD7 and 0xF7 are the multiplication and division
// signs, and 0x3C2 is final sigma, which is handled in UpperOnly.
constexpr std::array OffsetRanges{
    OffsetRange{U'A', U'Z', U'a'},       OffsetRange{0xC0, 0xD6, 0xE0},   OffsetRange{0xD8, 0xDE, 0xF8},
    OffsetRange{0x391, 0x3A1, 0x3B1},    OffsetRange{0x3A3, 0x3AB, 0x3C3}, OffsetRange{0x388, 0x38A, 0x3AD},
    OffsetRange{0x38E, 0x38F, 0x3CD},    OffsetRange{0x3FD, 0x3FF, 0x37B}, OffsetRange{0x400, 0x40F, 0x450},
    OffsetRange{0x410, 0x42F, 0x430},
};

// A run has to begin on a capital, because parity is counted from its first code point. That is
// why 0x139 starts a new run on an odd value.
constexpr std::array PairRanges{
    PairRange{0x100, 0x12F}, PairRange{0x132, 0x137}, PairRange{0x139, 0x148}, PairRange{0x14A, 0x177},
    PairRange{0x179, 0x17E}, PairRange{0x370, 0x373}, PairRange{0x376, 0x377}, PairRange{0x3D8, 0x3EF},
    PairRange{0x460, 0x481}, PairRange{0x48A, 0x4BF}, PairRange{0x4C1, 0x4CE}, PairRange{0x4D0, 0x52F},
};

// The last entry works only for lowering: 0x3B8 already matches an offset run when raised and
// becomes 0x398, never 0x3F4.
constexpr std::array Pairs{
    Pair{0x178, 0xFF},  Pair{0x386, 0x3AC}, Pair{0x38C, 0x3CC}, Pair{0x37F, 0x3F3},
    Pair{0x3CF, 0x3D7}, Pair{0x3F7, 0x3F8}, Pair{0x3FA, 0x3FB}, Pair{0x4C0, 0x4CF},
    Pair{0x3F9, 0x3F2}, Pair{0x3F4, 0x3B8},
};

// Small letters whose capital is not their own pair: micro sign, long s, final sigma and the
// Greek symbol variants.
constexpr std::array UpperOnly{
    Pair{0x39C, 0xB5},  Pair{U'S', 0x17F},  Pair{0x3A3, 0x3C2}, Pair{0x392, 0x3D0}, Pair{0x398, 0x3D1},
    Pair{0x3A6, 0x3D5}, Pair{0x3A0, 0x3D6}, Pair{0x39A, 0x3F0}, Pair{0x3A1, 0x3F1}, Pair{0x395, 0x3F5},
};

// In a pair run the capital has the parity of the run's first code point.
bool IsUpperOfPair(const PairRange& range, char32_t codePoint) {
    // In the run from 0x139, that value is a capital at distance 0 and 0x13A a small letter at
    // distance 1.
    return (codePoint - range.first) % 2 == 0;
}

}  // namespace

char32_t ToLowerInvariant(char32_t codePoint) {
    for (const auto& range : OffsetRanges) {
        if (codePoint >= range.upperFirst && codePoint <= range.upperLast) {
            return codePoint - range.upperFirst + range.lowerFirst;
        }
    }
    for (const auto& range : PairRanges) {
        if (codePoint >= range.first && codePoint <= range.last && IsUpperOfPair(range, codePoint)) {
            return codePoint + 1;
        }
    }
    for (const auto& pair : Pairs) {
        if (codePoint == pair.upper) return pair.lower;
    }
    return codePoint;
}

char32_t ToUpperInvariant(char32_t codePoint) {
    for (const auto& range : OffsetRanges) {
        // For capitals 0xC0 to 0xD6 and small letters from 0xE0, this gives 0xE0 + 0x16 = 0xF6.
        const char32_t lowerLast = range.lowerFirst + (range.upperLast - range.upperFirst);
        if (codePoint >= range.lowerFirst && codePoint <= lowerLast) {
            return codePoint - range.lowerFirst + range.upperFirst;
        }
    }
    for (const auto& range : PairRanges) {
        if (codePoint >= range.first && codePoint <= range.last && !IsUpperOfPair(range, codePoint)) {
            return codePoint - 1;
        }
    }
    for (const auto& pair : Pairs) {
        if (codePoint == pair.lower) return pair.upper;
    }
    // ToLowerInvariant does not consult this table, so these mappings run one way: final sigma
    // rises to 0x3A3, which lowers to 0x3C3.
    for (const auto& pair : UpperOnly) {
        if (codePoint == pair.lower) return pair.upper;
    }
    return codePoint;
}

std::string ToLowerInvariant(std::string_view text) {
    std::string result;
    // This is only an estimate; the byte count can change, as when a malformed byte becomes the
    // three bytes of U+FFFD.
    result.reserve(text.size());
    for (const char32_t codePoint : DecodeUtf8(text)) AppendUtf8(result, ToLowerInvariant(codePoint));
    return result;
}

std::string ToUpperInvariant(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (const char32_t codePoint : DecodeUtf8(text)) AppendUtf8(result, ToUpperInvariant(codePoint));
    return result;
}

std::string FoldCase(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (const char32_t codePoint : DecodeUtf8(text)) {
        // Raising must come first. Final sigma goes 0x3C2, 0x3A3, 0x3C3 and meets ordinary sigma,
        // whereas lowering alone would leave it at 0x3C2.
        AppendUtf8(result, ToLowerInvariant(ToUpperInvariant(codePoint)));
    }
    return result;
}

}  // namespace engine::strings
