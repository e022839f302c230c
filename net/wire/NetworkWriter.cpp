#include "net/wire/NetworkWriter.hpp"

#include <bit>
#include <cstring>

namespace net {
namespace {

void AppendLittleEndian(std::vector<std::byte>& buffer, std::uint64_t value, int byteCount) {
    for (int i = 0; i < byteCount; ++i) {
        buffer.push_back(static_cast<std::byte>((value >> (8 * i)) & 0xFF));
    }
}

}  // namespace

void NetworkWriter::Reset() {
    buffer.clear();
    isOk = true;
}

void NetworkWriter::WriteByte(std::uint8_t value) {
    buffer.push_back(static_cast<std::byte>(value));
}

void NetworkWriter::WriteBool(bool value) {
    WriteByte(value ? 1 : 0);
}

void NetworkWriter::WriteVarUInt(std::uint64_t value) {
    if (value <= 240) {
        WriteByte(static_cast<std::uint8_t>(value));
    } else if (value <= 2287) {
        WriteByte(static_cast<std::uint8_t>(241 + (value - 240) / 256));
        WriteByte(static_cast<std::uint8_t>((value - 240) % 256));
    } else if (value <= 67823) {
        WriteByte(249);
        WriteByte(static_cast<std::uint8_t>((value - 2288) / 256));
        WriteByte(static_cast<std::uint8_t>((value - 2288) % 256));
    } else {
        // 250 + n carries the lowest 3 + n bytes.
        int byteCount = 3;
        while (byteCount < 8 && (value >> (8 * byteCount)) != 0) ++byteCount;
        WriteByte(static_cast<std::uint8_t>(247 + byteCount));
        AppendLittleEndian(buffer, value, byteCount);
    }
}

void NetworkWriter::WriteVarInt(std::int64_t value) {
    const auto zigzag = (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63);
    WriteVarUInt(zigzag);
}

void NetworkWriter::WriteFloat(float value) {
    AppendLittleEndian(buffer, std::bit_cast<std::uint32_t>(value), 4);
}

void NetworkWriter::WriteDouble(double value) {
    AppendLittleEndian(buffer, std::bit_cast<std::uint64_t>(value), 8);
}

bool NetworkWriter::WriteText(std::optional<std::string_view> text) {
    if (!text) {
        AppendLittleEndian(buffer, 0, 2);
        return isOk;
    }
    if (text->size() > MaxTextBytes) {
        Fail();
        return false;
    }
    AppendLittleEndian(buffer, text->size() + 1, 2);
    WriteRaw(std::as_bytes(std::span(text->data(), text->size())));
    return isOk;
}

bool NetworkWriter::WriteSequenceHeader(std::optional<std::uint64_t> count) {
    if (count && *count > MaxSequenceElements) {
        Fail();
        return false;
    }
    WriteVarUInt(count ? *count + 1 : 0);
    return isOk;
}

void NetworkWriter::WriteRaw(std::span<const std::byte> bytes) {
    buffer.insert(buffer.end(), bytes.begin(), bytes.end());
}

}  // namespace net
