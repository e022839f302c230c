/*
 * Decodes text, sequence headers and byte sequences, whose headers hold the length plus one so
 * that 0 can mean null. Each length is checked against the bytes left before the bytes are used.
 * Null and bad input both give an empty result, but only bad input fails the reader, so Ok() tells
 * them apart.
 */
#include "net/wire/NetworkReader.hpp"

#include "net/wire/NetworkWriter.hpp"

namespace net {
namespace {

// Well-formed UTF-8 from the first non-ASCII byte on (no overlongs, no surrogates, nothing past
// U+10FFFF).
bool IsValidUtf8From(std::string_view text, std::size_t i) {
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t codePoint = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            codePoint = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            codePoint = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            codePoint = lead & 0x07;
        } else {
            return false;
        }
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        static constexpr std::uint32_t MinForLength[] = {0, 0, 0x80, 0x800, 0x10000};
        // The minimum rejects overlong forms: C0 80 decodes to 0, below the 0x80 that two bytes
        // require. E2 82 AC gives 0x20AC, above 0x800, and passes.
        if (codePoint < MinForLength[length] || codePoint > 0x10FFFF ||
            (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

// Names are mostly ASCII: eight bytes at a time until a byte with its high bit set.
bool IsValidUtf8(std::string_view text) {
    constexpr std::uint64_t HighBits = 0x8080808080808080ull;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + i, 8);
        // All earlier words were pure ASCII, so i lies on a character boundary and the full check
        // can start there.
        if (word & HighBits) return IsValidUtf8From(text, i);
    }
    for (; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80) return IsValidUtf8From(text, i);
    }
    return true;
}

}  // namespace

std::optional<std::string_view> NetworkReader::ReadTextView() {
    const auto header = in.LittleEndian<std::uint16_t>();
    if (!in.isOk || header == 0) return std::nullopt;
    const std::size_t length = header - 1u;
    if (!in.Has(length)) return std::nullopt;
    const std::string_view text(reinterpret_cast<const char*>(in.at), length);
    if (!IsValidUtf8(text)) {
        Fail();
        return std::nullopt;
    }
    // The position moves only once the text has passed validation.
    in.at += length;
    return text;
}

std::optional<std::uint64_t> NetworkReader::ReadSequenceHeader(std::size_t minElementBytes) {
    const std::uint64_t header = ReadVarUInt();
    if (!in.isOk || header == 0) return std::nullopt;
    const std::uint64_t count = header - 1;
    const std::uint64_t perElement = minElementBytes == 0 ? 1 : minElementBytes;
    // Dividing avoids the overflow that count * perElement could hit. With 10 bytes left and 4 per
    // element, 10 / 4 allows 2 elements and 3 fail.
    if (count > NetworkWriter::MaxSequenceElements || count > Remaining() / perElement) {
        Fail();
        return std::nullopt;
    }
    return count;
}

std::span<const std::byte> NetworkReader::ReadByteSequence() {
    const auto count = ReadSequenceHeader(1);
    if (!count) return {};
    const std::span<const std::byte> bytes(in.at, static_cast<std::size_t>(*count));
    // The header check with one byte per element has already shown that this many bytes are left.
    in.at += *count;
    return bytes;
}

}  // namespace net
