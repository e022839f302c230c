#include "net/wire/NetworkReader.hpp"

#include "net/wire/NetworkWriter.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string_view>

namespace net {
namespace {

// Well-formed UTF-8 (no overlongs, no surrogates, nothing past U+10FFFF).
bool IsValidUtf8(std::string_view text) {
    std::size_t i = 0;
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
        if (codePoint < MinForLength[length] || codePoint > 0x10FFFF ||
            (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

}  // namespace

bool NetworkReader::Take(std::size_t count) {
    if (!isOk || count > Remaining()) {
        isOk = false;
        return false;
    }
    return true;
}

std::uint64_t NetworkReader::ReadLittleEndian(int byteCount) {
    if (!Take(static_cast<std::size_t>(byteCount))) return 0;
    std::uint64_t value = 0;
    for (int i = 0; i < byteCount; ++i) {
        value |= static_cast<std::uint64_t>(std::to_integer<std::uint8_t>(data[position + i])) << (8 * i);
    }
    position += static_cast<std::size_t>(byteCount);
    return value;
}

std::uint8_t NetworkReader::ReadByte() {
    return static_cast<std::uint8_t>(ReadLittleEndian(1));
}

bool NetworkReader::ReadBool() {
    return ReadByte() != 0;
}

std::uint64_t NetworkReader::ReadVarUInt() {
    const std::uint8_t first = ReadByte();
    if (!isOk) return 0;
    if (first <= 240) return first;
    if (first <= 248) return 240 + 256 * static_cast<std::uint64_t>(first - 241) + ReadByte();
    if (first == 249) {
        const std::uint64_t high = ReadByte();
        return 2288 + 256 * high + ReadByte();
    }
    return ReadLittleEndian(first - 247);
}

std::int64_t NetworkReader::ReadVarInt() {
    const std::uint64_t zigzag = ReadVarUInt();
    return static_cast<std::int64_t>((zigzag >> 1) ^ (~(zigzag & 1) + 1));
}

std::int32_t NetworkReader::ReadVarInt32() {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(ReadVarInt())));
}

float NetworkReader::ReadFloat() {
    return std::bit_cast<float>(static_cast<std::uint32_t>(ReadLittleEndian(4)));
}

float NetworkReader::ReadFiniteFloat() {
    const float value = ReadFloat();
    if (!std::isfinite(value)) {
        isOk = false;
        return 0.0f;
    }
    return value;
}

double NetworkReader::ReadDouble() {
    return std::bit_cast<double>(ReadLittleEndian(8));
}

std::optional<std::string> NetworkReader::ReadText() {
    const auto header = static_cast<std::size_t>(ReadLittleEndian(2));
    if (!isOk || header == 0) return std::nullopt;
    const std::size_t length = header - 1;
    if (!Take(length)) return std::nullopt;
    std::string text(reinterpret_cast<const char*>(data.data() + position), length);
    position += length;
    if (!IsValidUtf8(text)) {
        isOk = false;
        return std::nullopt;
    }
    return text;
}

std::optional<std::uint64_t> NetworkReader::ReadSequenceHeader(std::size_t minElementBytes) {
    const std::uint64_t header = ReadVarUInt();
    if (!isOk || header == 0) return std::nullopt;
    const std::uint64_t count = header - 1;
    const std::uint64_t perElement = minElementBytes == 0 ? 1 : minElementBytes;
    if (count > NetworkWriter::MaxSequenceElements || count > Remaining() / perElement) {
        isOk = false;
        return std::nullopt;
    }
    return count;
}

bool NetworkReader::ReadRaw(std::span<std::byte> out) {
    if (!Take(out.size())) return false;
    std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(position), out.size(), out.begin());
    position += out.size();
    return true;
}

}  // namespace net
