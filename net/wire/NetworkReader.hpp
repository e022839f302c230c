#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace net {

class NetworkReader;
template <class T>
bool Read(NetworkReader& reader, T& value);

/// Reads the layer's wire forms from bytes it does not own (the span must outlive it). Never
/// reads past the end: a short or malformed input sets a sticky error and later reads return
/// zero values, so a decoder reads everything and checks Ok() once. Also the reading half of the
/// record stream.
class NetworkReader {
public:
    static constexpr bool IsWriting = false;

    explicit NetworkReader(std::span<const std::byte> bytes) : data(bytes) {}

    [[nodiscard]] bool Ok() const { return isOk; }
    [[nodiscard]] std::size_t Position() const { return position; }
    [[nodiscard]] std::size_t Remaining() const { return data.size() - position; }
    /// True when every byte was consumed without error (a message with trailing bytes is suspect).
    [[nodiscard]] bool AtEnd() const { return isOk && position == data.size(); }
    void Fail() { isOk = false; }

    std::uint8_t ReadByte();
    bool ReadBool();
    std::uint64_t ReadVarUInt();
    /// VarUInt, then reverses the zig-zag mapping.
    std::int64_t ReadVarInt();
    /// Keeps the low 32 bits, as the 32-bit signed form asks.
    std::int32_t ReadVarInt32();
    float ReadFloat();
    /// For values that will be stored: NaN and infinities fail the read.
    float ReadFiniteFloat();
    double ReadDouble();
    /// Null text reads as std::nullopt. Fails on a length past the end or on invalid UTF-8.
    std::optional<std::string> ReadText();
    /// A sequence header: std::nullopt for null, else the element count. The count is refused
    /// when it exceeds the sequence limit or when minElementBytes * count exceeds the bytes left,
    /// so a caller may reserve it safely.
    std::optional<std::uint64_t> ReadSequenceHeader(std::size_t minElementBytes);
    /// Raw bytes with no header; fails when fewer are left.
    bool ReadRaw(std::span<std::byte> out);

    // Record stream: one Serialize(Stream&) lists its fields for both directions.
    template <class T>
    bool Value(T& value) {
        return Read(*this, value);
    }
    /// Fails the read when the value is outside [min, max].
    template <class T>
    bool Bounded(T& value, std::type_identity_t<T> min, std::type_identity_t<T> max) {
        if (Read(*this, value) && (value < min || value > max)) Fail();
        return isOk;
    }
    bool Finite(float& value) {
        value = ReadFiniteFloat();
        return isOk;
    }

private:
    bool Take(std::size_t count);
    std::uint64_t ReadLittleEndian(int byteCount);

    std::span<const std::byte> data;
    std::size_t position = 0;
    bool isOk = true;
};

}  // namespace net
