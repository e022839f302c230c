#include "engine/strings/WhiteSpace.hpp"

#include "engine/strings/Utf8.hpp"

#include <cstddef>

namespace engine::strings {

namespace {

// Byte offsets of the first and one past the last code point that is not white space.
struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// Every white-space code point is at most three bytes; decoding one at a time from the UTF-8
// keeps malformed bytes in place rather than replacing them.
std::size_t SequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    return 2;
}

bool IsWhiteSpaceAt(std::string_view text, std::size_t offset, std::size_t length) {
    if (offset + length > text.size()) return false;
    const std::u32string decoded = DecodeUtf8(text.substr(offset, length));
    return decoded.size() == 1 && IsWhiteSpace(decoded[0]);
}

Span Content(std::string_view text) {
    Span span{0, text.size()};
    while (span.begin < text.size()) {
        const std::size_t length = SequenceLength(static_cast<unsigned char>(text[span.begin]));
        if (!IsWhiteSpaceAt(text, span.begin, length)) break;
        span.begin += length;
    }
    while (span.end > span.begin) {
        std::size_t start = span.end - 1;
        while (start > span.begin && (static_cast<unsigned char>(text[start]) & 0xC0U) == 0x80U) --start;
        if (!IsWhiteSpaceAt(text, start, span.end - start)) break;
        span.end = start;
    }
    return span;
}

}  // namespace

bool IsWhiteSpace(char32_t codePoint) {
    if (codePoint == U' ' || (codePoint >= U'\t' && codePoint <= U'\r')) return true;
    if (codePoint < 0x85) return false;
    if (codePoint == 0x85 || codePoint == 0xA0 || codePoint == 0x1680) return true;
    if (codePoint >= 0x2000 && codePoint <= 0x200A) return true;
    return codePoint == 0x2028 || codePoint == 0x2029 || codePoint == 0x202F || codePoint == 0x205F ||
           codePoint == 0x3000;
}

std::string Trim(std::string_view text) {
    const Span span = Content(text);
    return std::string(text.substr(span.begin, span.end - span.begin));
}

bool IsNullOrWhiteSpace(std::string_view text) {
    const Span span = Content(text);
    return span.begin == span.end;
}

}  // namespace engine::strings
