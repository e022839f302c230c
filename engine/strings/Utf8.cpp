/*
 * Decodes, checks, encodes and cuts UTF-8. DecodeAt is the one reader: it reports a code point,
 * the bytes consumed and whether they were well formed, and the public functions step through the
 * text by that byte count. AppendUtf8 is the one writer, so encoding and substrings share its
 * replacement rule. Positions in the substring functions count UTF-16 units, while the loops
 * advance in bytes.
 */
#include "engine/strings/Utf8.hpp"

#include <cstdint>

namespace engine::strings {

namespace {

struct Decoded {
    // These defaults are the result for a byte that cannot start a sequence: one replacement
    // character for one byte.
    char32_t codePoint = ReplacementCharacter;
    std::size_t byteCount = 1;
    bool isWellFormed = false;
};

unsigned Byte(std::string_view text, std::size_t index) {
    // Plain char may be signed, so without this cast a byte such as 0xC3 could turn into a huge
    // unsigned value.
    return static_cast<unsigned char>(text[index]);
}

// The range allowed for the second byte of a sequence, by its lead byte (Unicode table 3-7);
// this rules out overlong forms, surrogates and values above U+10FFFF.
bool IsValidSecond(unsigned lead, unsigned second) {
    // Examples of what the narrowed ranges refuse: 0xED 0xA0 would begin surrogate 0xD800, and
    // 0xF4 0x90 would begin 0x110000.
    if (lead == 0xE0) return second >= 0xA0 && second <= 0xBF;
    if (lead == 0xED) return second >= 0x80 && second <= 0x9F;
    if (lead == 0xF0) return second >= 0x90 && second <= 0xBF;
    if (lead == 0xF4) return second >= 0x80 && second <= 0x8F;
    return second >= 0x80 && second <= 0xBF;
}

// Reads one code point at offset; a malformed sequence consumes its maximal ill-formed subpart.
Decoded DecodeAt(std::string_view text, std::size_t offset) {
    const unsigned lead = Byte(text, offset);
    if (lead < 0x80) return {lead, 1, true};
    std::size_t length = 0;
    char32_t value = 0;
    // Leads 0xC0 and 0xC1 are left out because they could only encode values below 0x80, which
    // take one byte.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1FU;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0FU;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07U;
    } else {
        return {};
    }
    for (std::size_t index = 1; index < length; ++index) {
        if (offset + index >= text.size()) return {ReplacementCharacter, index, false};
        const unsigned next = Byte(text, offset + index);
        const bool isValid = index == 1 ? IsValidSecond(lead, next) : (next >= 0x80 && next <= 0xBF);
        // The offending byte is not consumed and gets read again as a lead. The bytes E2 82 41
        // thus give one U+FFFD for the first two and then the letter A.
        if (!isValid) return {ReplacementCharacter, index, false};
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        value = (value << 6U) | (next & 0x3FU);
    }
    return {value, length, true};
}

std::size_t Utf16Units(char32_t codePoint) {
    return codePoint > 0xFFFF ? 2 : 1;
}

}  // namespace

std::u32string DecodeUtf8(std::string_view text) {
    std::u32string codePoints;
    for (std::size_t offset = 0; offset < text.size();) {
        const Decoded decoded = DecodeAt(text, offset);
        codePoints.push_back(decoded.codePoint);
        // The count is at least 1 even for malformed input, so the loop always moves on.
        offset += decoded.byteCount;
    }
    return codePoints;
}

void AppendUtf8(std::string& text, char32_t codePoint) {
    if ((codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF) codePoint = ReplacementCharacter;
    const auto put = [&text](unsigned value) { text.push_back(static_cast<char>(value)); };
    if (codePoint < 0x80) {
        put(codePoint);
    } else if (codePoint < 0x800) {
        // For 0xE9 the upper bits give 0xC3 and the lower six give 0xA9.
        put(0xC0U | (codePoint >> 6U));
        put(0x80U | (codePoint & 0x3FU));
    } else if (codePoint < 0x10000) {
        put(0xE0U | (codePoint >> 12U));
        put(0x80U | ((codePoint >> 6U) & 0x3FU));
        put(0x80U | (codePoint & 0x3FU));
    } else {
        put(0xF0U | (codePoint >> 18U));
        put(0x80U | ((codePoint >> 12U) & 0x3FU));
        put(0x80U | ((codePoint >> 6U) & 0x3FU));
        put(0x80U | (codePoint & 0x3FU));
    }
}

bool IsValidUtf8(std::string_view text) {
    for (std::size_t offset = 0; offset < text.size();) {
        const Decoded decoded = DecodeAt(text, offset);
        if (!decoded.isWellFormed) return false;
        offset += decoded.byteCount;
    }
    return true;
}

std::string EncodeUtf8(std::u32string_view codePoints) {
    std::string text;
    text.reserve(codePoints.size());
    for (const char32_t codePoint : codePoints) AppendUtf8(text, codePoint);
    return text;
}

std::size_t Utf16Length(std::string_view text) {
    std::size_t units = 0;
    for (std::size_t offset = 0; offset < text.size();) {
        const Decoded decoded = DecodeAt(text, offset);
        units += Utf16Units(decoded.codePoint);
        offset += decoded.byteCount;
    }
    return units;
}

std::string Utf16Substring(std::string_view text, std::size_t start, std::size_t length) {
    // Saturates instead of wrapping, so a very large length means "up to the end of the text".
    const std::size_t end = length > SIZE_MAX - start ? SIZE_MAX : start + length;
    std::string result;
    std::size_t unit = 0;
    for (std::size_t offset = 0; offset < text.size() && unit < end;) {
        const Decoded decoded = DecodeAt(text, offset);
        const std::size_t units = Utf16Units(decoded.codePoint);
        // With the letter a, U+1F600 and the letter b, the units are 0, 1 to 2, and 3. A start of
        // 2 and length of 2 skips the pair, which begins before the range, and keeps b.
        if (unit >= start && unit + units <= end) AppendUtf8(result, decoded.codePoint);
        unit += units;
        offset += decoded.byteCount;
    }
    return result;
}

std::string TruncateUtf16(std::string_view text, std::size_t maxUnits) {
    // Starting at 0, only a pair crossing the limit can be cut: two units of a letter plus U+1F600
    // yield just the letter.
    return Utf16Substring(text, 0, maxUnits);
}

}  // namespace engine::strings
