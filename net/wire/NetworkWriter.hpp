#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

namespace net {

class NetworkWriter;
template <class T>
bool Write(NetworkWriter& writer, const T& value);

/// Appends values in the layer's wire forms to a growing buffer. A refused value (a text of
/// 65535 bytes or more, a sequence of more than MaxSequenceElements) sets a sticky error: check
/// Ok() before sending. Also the writing half of the record stream (see Serialize in Wire.hpp).
class NetworkWriter {
public:
    static constexpr bool IsWriting = true;
    static constexpr std::size_t MaxTextBytes = 65534;
    static constexpr std::uint64_t MaxSequenceElements = 16777216;

    [[nodiscard]] bool Ok() const { return isOk; }
    [[nodiscard]] std::span<const std::byte> Data() const { return buffer; }
    [[nodiscard]] std::size_t Size() const { return buffer.size(); }
    /// Empties the buffer and clears the error; keeps the allocation.
    void Reset();
    void Fail() { isOk = false; }

    void WriteByte(std::uint8_t value);
    void WriteBool(bool value);
    void WriteVarUInt(std::uint64_t value);
    /// Zig-zag over 64 bits, then VarUInt.
    void WriteVarInt(std::int64_t value);
    void WriteFloat(float value);
    void WriteDouble(double value);
    /// Two-byte little-endian header (length + 1, 0 = null), then the UTF-8 bytes.
    bool WriteText(std::optional<std::string_view> text);
    /// Sequence header: count + 1, 0 = null. The elements follow, written by the caller.
    bool WriteSequenceHeader(std::optional<std::uint64_t> count);
    /// Raw bytes with no header.
    void WriteRaw(std::span<const std::byte> bytes);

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
    std::vector<std::byte> buffer;
    bool isOk = true;
};

}  // namespace net
