#pragma once

// Generic encoding of values: Write(writer, value) and Read(reader, value) pick the wire form
// from the type at compile time.
//   bool                  flag (1/0; any non-zero byte reads true)
//   uint8_t, int8_t       one byte
//   other signed ints     zig-zag VarUInt (int32 reads keep the low 32 bits)
//   other unsigned ints   VarUInt
//   float, double         4 / 8 bytes IEEE 754 little-endian (use Stream::Finite to refuse NaN)
//   enums                 as their underlying type (out-of-range numbers pass through)
//   std::string           text; a null text reads as empty
//   std::vector<T>        sequence; a null sequence reads as empty
//   std::optional<T>      only for texts and sequences, where the wire form has null
//   records               a member `template <class Stream> bool Serialize(Stream&)`
//   anything else         free functions WireWrite(NetworkWriter&, const T&) and
//                         WireRead(NetworkReader&, T&) found by argument-dependent lookup

#include "net/wire/NetworkReader.hpp"
#include "net/wire/NetworkWriter.hpp"

#include <concepts>
#include <cstddef>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace net {

namespace wire_detail {

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
concept Record = requires(T& value, NetworkWriter& writer, NetworkReader& reader) {
    { value.Serialize(writer) } -> std::convertible_to<bool>;
    { value.Serialize(reader) } -> std::convertible_to<bool>;
};

template <class T>
concept CustomWire = requires(const T& in, T& out, NetworkWriter& writer, NetworkReader& reader) {
    { WireWrite(writer, in) } -> std::convertible_to<bool>;
    { WireRead(reader, out) } -> std::convertible_to<bool>;
};

template <class T>
constexpr bool IsByte = std::is_same_v<T, std::uint8_t> || std::is_same_v<T, std::int8_t> ||
                        std::is_same_v<T, std::byte> || std::is_same_v<T, char>;

/// The fewest bytes one value can take on the wire; caps sequence allocations by the bytes left.
template <class T>
constexpr std::size_t MinWireBytes() {
    if constexpr (std::is_same_v<T, float>) return 4;
    else if constexpr (std::is_same_v<T, double>) return 8;
    else return 1;  // every other form takes at least one byte; an empty record counts as one
}

template <class Vector>
bool ReadSequence(NetworkReader& reader, std::optional<Vector>& out) {
    using Element = typename Vector::value_type;
    out.reset();
    const auto count = reader.ReadSequenceHeader(MinWireBytes<Element>());
    if (!count) return reader.Ok();
    Vector& elements = out.emplace();
    elements.reserve(static_cast<std::size_t>(*count));
    for (std::uint64_t i = 0; i < *count && reader.Ok(); ++i) {
        Read(reader, elements.emplace_back());
    }
    return reader.Ok();
}

}  // namespace wire_detail

template <class T>
bool Write(NetworkWriter& writer, const T& value) {
    using namespace wire_detail;
    if constexpr (std::is_same_v<T, bool>) {
        writer.WriteBool(value);
    } else if constexpr (std::is_enum_v<T> && !std::is_same_v<T, std::byte>) {
        return Write(writer, static_cast<std::underlying_type_t<T>>(value));
    } else if constexpr (IsByte<T>) {
        writer.WriteByte(static_cast<std::uint8_t>(value));
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        writer.WriteVarInt(value);
    } else if constexpr (std::is_integral_v<T>) {
        writer.WriteVarUInt(value);
    } else if constexpr (std::is_same_v<T, float>) {
        writer.WriteFloat(value);
    } else if constexpr (std::is_same_v<T, double>) {
        writer.WriteDouble(value);
    } else if constexpr (std::is_same_v<T, std::string>) {
        writer.WriteText(std::string_view(value));
    } else if constexpr (IsVector<T>::value) {
        if (!writer.WriteSequenceHeader(value.size())) return false;
        for (const auto& element : value) {
            if (!Write(writer, element)) return false;
        }
    } else if constexpr (IsOptional<T>::value) {
        using Inner = typename T::value_type;
        static_assert(std::is_same_v<Inner, std::string> || IsVector<Inner>::value,
                      "only texts and sequences have a null on the wire");
        if (value) return Write(writer, *value);
        if constexpr (std::is_same_v<Inner, std::string>) {
            writer.WriteText(std::nullopt);
        } else {
            writer.WriteSequenceHeader(std::nullopt);
        }
    } else if constexpr (Record<T>) {
        // Serialize is shared with reading, hence not const; the writer never modifies.
        return const_cast<T&>(value).Serialize(writer) && writer.Ok();
    } else if constexpr (CustomWire<T>) {
        return WireWrite(writer, value) && writer.Ok();
    } else {
        static_assert(sizeof(T) == 0, "no wire form for this type");
    }
    return writer.Ok();
}

template <class T>
bool Read(NetworkReader& reader, T& value) {
    using namespace wire_detail;
    if constexpr (std::is_same_v<T, bool>) {
        value = reader.ReadBool();
    } else if constexpr (std::is_enum_v<T> && !std::is_same_v<T, std::byte>) {
        std::underlying_type_t<T> number{};
        Read(reader, number);
        value = static_cast<T>(number);
    } else if constexpr (IsByte<T>) {
        value = static_cast<T>(reader.ReadByte());
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
        value = reader.ReadVarInt32();
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        value = static_cast<T>(reader.ReadVarInt());
    } else if constexpr (std::is_integral_v<T>) {
        value = static_cast<T>(reader.ReadVarUInt());
    } else if constexpr (std::is_same_v<T, float>) {
        value = reader.ReadFloat();
    } else if constexpr (std::is_same_v<T, double>) {
        value = reader.ReadDouble();
    } else if constexpr (std::is_same_v<T, std::string>) {
        value = reader.ReadText().value_or(std::string());
    } else if constexpr (IsVector<T>::value) {
        std::optional<T> elements;
        ReadSequence(reader, elements);
        value = std::move(elements).value_or(T{});
    } else if constexpr (IsOptional<T>::value) {
        using Inner = typename T::value_type;
        static_assert(std::is_same_v<Inner, std::string> || IsVector<Inner>::value,
                      "only texts and sequences have a null on the wire");
        if constexpr (std::is_same_v<Inner, std::string>) {
            value = reader.ReadText();
        } else {
            ReadSequence(reader, value);
        }
    } else if constexpr (Record<T>) {
        return value.Serialize(reader) && reader.Ok();
    } else if constexpr (CustomWire<T>) {
        return WireRead(reader, value) && reader.Ok();
    } else {
        static_assert(sizeof(T) == 0, "no wire form for this type");
    }
    return reader.Ok();
}

}  // namespace net
