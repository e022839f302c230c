#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace net {

class NetworkReader;
template <class T>
bool Read(NetworkReader& reader, T& value);

/// A read position in bytes the reader does not own, with the sticky error: after a failed read
/// nothing is left and later reads return zero values.
struct ReadCursor {
    const std::byte* at = nullptr;
    const std::byte* end = nullptr;
    bool isOk = true;

    void Fail() {
        isOk = false;
        end = at;
    }
    /// True when `count` bytes are left; else fails.
    [[gnu::always_inline]] bool Has(std::size_t count) {
        if (static_cast<std::size_t>(end - at) >= count) return true;
        Fail();
        return false;
    }
    std::uint8_t Byte() {
        if (!Has(1)) return 0;
        return std::to_integer<std::uint8_t>(*at++);
    }
    [[gnu::always_inline]] std::uint64_t VarUInt() {
        if (!Has(1)) return 0;
        const auto first = std::to_integer<std::uint8_t>(*at);
        if (first <= 240) {
            ++at;
            return first;
        }
        return LongVarUInt(first);
    }
    std::int64_t VarInt() {
        const std::uint64_t zigzag = VarUInt();
        return static_cast<std::int64_t>((zigzag >> 1) ^ (~(zigzag & 1) + 1));
    }
    template <class Fixed>
    Fixed LittleEndian() {
        Fixed value{};
        if (!Has(sizeof value)) return value;
        std::memcpy(&value, at, sizeof value);
        at += sizeof value;
        return value;
    }
    /// NaN and infinities (every exponent bit set) fail; tested on the bits, without a float compare.
    float FiniteFloat() {
        constexpr std::uint32_t ExponentBits = 0x7f800000U;
        const auto bits = LittleEndian<std::uint32_t>();
        if ((bits & ExponentBits) != ExponentBits) return std::bit_cast<float>(bits);
        Fail();
        return 0.0f;
    }
    std::uint64_t LongVarUInt(std::uint8_t first);
};

inline std::uint64_t ReadCursor::LongVarUInt(std::uint8_t first) {
    if (first <= 248) {
        if (!Has(2)) return 0;
        const std::uint64_t value = 240 + 256 * static_cast<std::uint64_t>(first - 241) + std::to_integer<std::uint8_t>(at[1]);
        at += 2;
        return value;
    }
    if (first == 249) {
        if (!Has(3)) return 0;
        const std::uint64_t value = 2288 + 256 * std::to_integer<std::uint64_t>(at[1]) + std::to_integer<std::uint8_t>(at[2]);
        at += 3;
        return value;
    }
    const auto byteCount = static_cast<std::size_t>(first - 247);
    if (!Has(1 + byteCount)) return 0;
    std::uint64_t value = 0;
    std::memcpy(&value, at + 1, byteCount);
    at += 1 + byteCount;
    return value;
}

/// Reads the layer's wire forms from bytes it does not own (the span must outlive it). Never
/// reads past the end: a short or malformed input sets a sticky error and later reads return
/// zero values, so a decoder reads everything and checks Ok() once. Also the reading half of the
/// record stream.
class NetworkReader {
public:
    static constexpr bool IsWriting = false;

    explicit NetworkReader(std::span<const std::byte> bytes)
        : begin(bytes.data()), in{bytes.data(), bytes.data() + bytes.size()} {}

    [[nodiscard]] bool Ok() const { return in.isOk; }
    [[nodiscard]] std::size_t Position() const { return static_cast<std::size_t>(in.at - begin); }
    /// Bytes left to read; none once a read failed.
    [[nodiscard]] std::size_t Remaining() const { return static_cast<std::size_t>(in.end - in.at); }
    /// True when every byte was consumed without error (a message with trailing bytes is suspect).
    [[nodiscard]] bool AtEnd() const { return in.isOk && in.at == in.end; }
    void Fail() { in.Fail(); }

    /// The read position itself, for the generic readers in Wire.hpp.
    [[nodiscard]] ReadCursor& Cursor() { return in; }

    std::uint8_t ReadByte() { return in.Byte(); }
    bool ReadBool() { return ReadByte() != 0; }
    std::uint64_t ReadVarUInt() { return in.VarUInt(); }
    /// VarUInt, then reverses the zig-zag mapping.
    std::int64_t ReadVarInt() { return in.VarInt(); }
    /// Keeps the low 32 bits, as the 32-bit signed form asks.
    std::int32_t ReadVarInt32() {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(ReadVarInt())));
    }
    float ReadFloat() { return in.LittleEndian<float>(); }
    /// For values that will be stored: NaN and infinities fail the read.
    float ReadFiniteFloat() { return in.FiniteFloat(); }
    double ReadDouble() { return in.LittleEndian<double>(); }
    /// Null text reads as std::nullopt. Fails on a length past the end or on invalid UTF-8.
    std::optional<std::string> ReadText() {
        const auto view = ReadTextView();
        if (!view) return std::nullopt;
        return std::string(*view);
    }
    /// The same, read in place: the view points into the input.
    std::optional<std::string_view> ReadTextView();
    /// A sequence header: std::nullopt for null, else the element count. The count is refused
    /// when it exceeds the sequence limit or when minElementBytes * count exceeds the bytes left,
    /// so a caller may reserve it safely.
    std::optional<std::uint64_t> ReadSequenceHeader(std::size_t minElementBytes);
    /// A byte sequence read in place (the view points into the input); null reads as empty.
    std::span<const std::byte> ReadByteSequence();
    /// Raw bytes with no header; fails when fewer are left.
    bool ReadRaw(std::span<std::byte> out) {
        if (!in.Has(out.size())) return false;
        if (!out.empty()) std::memcpy(out.data(), in.at, out.size());
        in.at += out.size();
        return in.isOk;
    }

    // Record stream: one Serialize(Stream&) lists its fields for both directions. A fixed-width
    // field answers true: an error stays on the reader and fails the record at its end.
    template <class T>
    bool Value(T& value);
    /// Fails the read when the value is outside [min, max].
    template <class T>
    bool Bounded(T& value, std::type_identity_t<T> min, std::type_identity_t<T> max) {
        if (Read(*this, value) && (value < min || value > max)) Fail();
        return in.isOk;
    }
    bool Finite(float& value) {
        value = ReadFiniteFloat();
        return in.isOk;
    }

private:
    const std::byte* begin;
    ReadCursor in;
};

}  // namespace net
