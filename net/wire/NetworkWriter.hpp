#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

namespace net {

static_assert(std::endian::native == std::endian::little, "fixed-width values are copied as they lie in memory");

class NetworkWriter;
template <class T>
bool Write(NetworkWriter& writer, const T& value);

/// Appends values in the layer's wire forms to a growing buffer. A refused value (a text of
/// 65535 bytes or more, a sequence of more than MaxSequenceElements) sets a sticky error: check
/// Ok() before sending. Also the writing half of the record stream (see Serialize in Wire.hpp).
///
/// Each Write checks the capacity once for the whole value. Several fixed-width values go out
/// behind a single check: Claim room for all of them, Put each through the returned cursor, and
/// Commit the cursor.
class NetworkWriter {
public:
    static constexpr bool IsWriting = true;
    static constexpr std::size_t MaxTextBytes = 65534;
    static constexpr std::uint64_t MaxSequenceElements = 16777216;
    static constexpr std::size_t MaxVarUIntBytes = 9;

    [[nodiscard]] bool Ok() const { return isOk; }
    [[nodiscard]] std::span<const std::byte> Data() const { return {buffer.data(), used}; }
    [[nodiscard]] std::size_t Size() const { return used; }
    /// Empties the buffer and clears the error; keeps the allocation.
    void Reset() {
        used = 0;
        isOk = true;
    }
    void Fail() { isOk = false; }

    /// Room for at least `bytes` more; returns where the next byte goes.
    [[nodiscard]] std::byte* Claim(std::size_t bytes) {
        if (buffer.size() - used < bytes) Grow(bytes);
        return buffer.data() + used;
    }
    /// Takes every byte up to `cursor` (a cursor from Claim, moved by Put) as written.
    void Commit(const std::byte* cursor) { used = static_cast<std::size_t>(cursor - buffer.data()); }

    // Unchecked stores through a claimed cursor; each moves the cursor past what it stored.
    static void PutByte(std::byte*& cursor, std::uint8_t value) { *cursor++ = static_cast<std::byte>(value); }
    /// Takes at most MaxVarUIntBytes.
    static void PutVarUInt(std::byte*& cursor, std::uint64_t value);
    static void PutVarInt(std::byte*& cursor, std::int64_t value) { PutVarUInt(cursor, ZigZag(value)); }
    /// The same bytes for a 32-bit value, branching on 32 bits; takes at most 5 (may store 5).
    static void PutVarUInt32(std::byte*& cursor, std::uint32_t value);
    static void PutVarInt32(std::byte*& cursor, std::int32_t value) {
        PutVarUInt32(cursor, (static_cast<std::uint32_t>(value) << 1) ^ static_cast<std::uint32_t>(value >> 31));
    }
    template <class Fixed>
    static void PutLittleEndian(std::byte*& cursor, Fixed value) {
        std::memcpy(cursor, &value, sizeof value);
        cursor += sizeof value;
    }
    static void PutFloat(std::byte*& cursor, float value) { PutLittleEndian(cursor, value); }
    static void PutDouble(std::byte*& cursor, double value) { PutLittleEndian(cursor, value); }
    [[nodiscard]] static constexpr std::uint64_t ZigZag(std::int64_t value) {
        return (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63);
    }

    void WriteByte(std::uint8_t value) {
        std::byte* cursor = Claim(1);
        PutByte(cursor, value);
        Commit(cursor);
    }
    void WriteBool(bool value) { WriteByte(value ? 1 : 0); }
    void WriteVarUInt(std::uint64_t value) {
        std::byte* cursor = Claim(MaxVarUIntBytes);
        PutVarUInt(cursor, value);
        Commit(cursor);
    }
    /// Zig-zag over 64 bits, then VarUInt.
    void WriteVarInt(std::int64_t value) { WriteVarUInt(ZigZag(value)); }
    void WriteFloat(float value) {
        std::byte* cursor = Claim(sizeof value);
        PutFloat(cursor, value);
        Commit(cursor);
    }
    void WriteDouble(double value) {
        std::byte* cursor = Claim(sizeof value);
        PutDouble(cursor, value);
        Commit(cursor);
    }
    /// Two-byte little-endian header (length + 1, 0 = null), then the UTF-8 bytes.
    bool WriteText(std::optional<std::string_view> text);
    /// Sequence header: count + 1, 0 = null. The elements follow, written by the caller.
    bool WriteSequenceHeader(std::optional<std::uint64_t> count);
    /// Raw bytes with no header.
    void WriteRaw(std::span<const std::byte> bytes) {
        std::byte* cursor = Claim(bytes.size());
        if (!bytes.empty()) std::memcpy(cursor, bytes.data(), bytes.size());
        Commit(cursor + bytes.size());
    }

    /// Starts a byte sequence whose length is known only once its bytes are written: write them,
    /// then EndSequence with the returned mark. The result is the same as WriteSequenceHeader
    /// followed by the bytes.
    [[nodiscard]] std::size_t BeginSequence() {
        WriteByte(0);
        return used;
    }
    void EndSequence(std::size_t mark);

    // Record stream: one Serialize(Stream&) lists its fields for both directions.
    template <class T>
    bool Value(const T& value) {
        return Write(*this, value);
    }
    template <class T>
    bool Bounded(const T& value, std::type_identity_t<T> min, std::type_identity_t<T> max) {
        if (value < min || value > max) Fail();
        return Write(*this, value);
    }
    bool Finite(const float& value) {
        WriteFloat(value);
        return isOk;
    }

private:
    /// Out of line: the rare path.
    void Grow(std::size_t bytes);

    std::vector<std::byte> buffer;
    std::size_t used = 0;
    bool isOk = true;
};

inline void NetworkWriter::PutVarUInt(std::byte*& cursor, std::uint64_t value) {
    if (value <= 240) {
        *cursor++ = static_cast<std::byte>(value);
    } else if (value <= 2287) {
        const std::uint64_t rest = value - 240;
        cursor[0] = static_cast<std::byte>(241 + rest / 256);
        cursor[1] = static_cast<std::byte>(rest % 256);
        cursor += 2;
    } else if (value <= 67823) {
        const std::uint64_t rest = value - 2288;
        cursor[0] = std::byte{249};
        cursor[1] = static_cast<std::byte>(rest / 256);
        cursor[2] = static_cast<std::byte>(rest % 256);
        cursor += 3;
    } else {
        // 250 + n carries the lowest 3 + n bytes.
        const int significant = (64 - std::countl_zero(value) + 7) / 8;
        const int byteCount = significant < 3 ? 3 : significant;
        cursor[0] = static_cast<std::byte>(247 + byteCount);
        std::memcpy(cursor + 1, &value, static_cast<std::size_t>(byteCount));
        cursor += 1 + byteCount;
    }
}

inline void NetworkWriter::PutVarUInt32(std::byte*& cursor, std::uint32_t value) {
    if (value <= 240) {
        *cursor++ = static_cast<std::byte>(value);
    } else if (value <= 2287) {
        const std::uint32_t rest = value - 240;
        cursor[0] = static_cast<std::byte>(241 + rest / 256);
        cursor[1] = static_cast<std::byte>(rest % 256);
        cursor += 2;
    } else if (value <= 67823) {
        const std::uint32_t rest = value - 2288;
        cursor[0] = std::byte{249};
        cursor[1] = static_cast<std::byte>(rest / 256);
        cursor[2] = static_cast<std::byte>(rest % 256);
        cursor += 3;
    } else {
        // As the 64-bit form: 250 + n carries the lowest 3 + n bytes. All four are stored; a
        // three-byte value leaves its fourth for the next value to overwrite.
        const int byteCount = value <= 0xFFFFFF ? 3 : 4;
        cursor[0] = static_cast<std::byte>(247 + byteCount);
        std::memcpy(cursor + 1, &value, sizeof value);
        cursor += 1 + byteCount;
    }
}

}  // namespace net
