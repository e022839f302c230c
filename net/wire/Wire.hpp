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

/// Values whose wire form has an upper bound on its size known from the type alone.
template <class T>
constexpr bool IsFixedWidth = std::is_arithmetic_v<T> || std::is_enum_v<T>;

/// The most bytes a fixed-width value takes on the wire.
template <class T>
constexpr std::size_t MaxFixedBytes() {
    if constexpr (std::is_enum_v<T> && !std::is_same_v<T, std::byte>) return MaxFixedBytes<std::underlying_type_t<T>>();
    else if constexpr (std::is_same_v<T, bool> || IsByte<T>) return 1;
    else if constexpr (std::is_floating_point_v<T>) return sizeof(T);
    else if constexpr (sizeof(T) <= 4) return 5;
    else return NetworkWriter::MaxVarUIntBytes;
}

/// Stores a fixed-width value through a claimed cursor (MaxFixedBytes must be free).
template <class T>
void PutFixed(std::byte*& cursor, const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
        NetworkWriter::PutByte(cursor, value ? 1 : 0);
    } else if constexpr (std::is_enum_v<T> && !std::is_same_v<T, std::byte>) {
        PutFixed(cursor, static_cast<std::underlying_type_t<T>>(value));
    } else if constexpr (IsByte<T>) {
        NetworkWriter::PutByte(cursor, static_cast<std::uint8_t>(value));
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T> && sizeof(T) <= 4) {
        NetworkWriter::PutVarInt32(cursor, value);
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        NetworkWriter::PutVarInt(cursor, value);
    } else if constexpr (std::is_integral_v<T> && sizeof(T) <= 4) {
        NetworkWriter::PutVarUInt32(cursor, value);
    } else if constexpr (std::is_integral_v<T>) {
        NetworkWriter::PutVarUInt(cursor, value);
    } else {
        NetworkWriter::PutLittleEndian(cursor, value);
    }
}

/// The fewest bytes one value can take on the wire; caps sequence allocations by the bytes left.
template <class T>
constexpr std::size_t MinWireBytes() {
    if constexpr (std::is_same_v<T, float>) return 4;
    else if constexpr (std::is_same_v<T, double>) return 8;
    else return 1;  // every other form takes at least one byte; an empty record counts as one
}

/// Adds up the most bytes a record's fixed-width fields take (the others check for themselves).
struct FixedBound {
    static constexpr bool IsWriting = true;
    std::size_t bytes = 0;

    template <class T>
    bool Value(const T&) {
        if constexpr (IsFixedWidth<T>) bytes += MaxFixedBytes<T>();
        return true;
    }
    template <class T>
    bool Bounded(const T& value, std::type_identity_t<T>, std::type_identity_t<T>) {
        return Value(value);
    }
    bool Finite(const float& value) { return Value(value); }
};

/// The writing stream of a record: its fixed-width fields go through a local cursor behind one
/// capacity check for all of them; texts, sequences and nested records through the writer.
class RecordWriter {
public:
    static constexpr bool IsWriting = true;

    RecordWriter(NetworkWriter& writer, std::size_t fixedBytes)
        : writer(writer), bytesLeft(fixedBytes), cursor(writer.Claim(fixedBytes)) {}
    RecordWriter(const RecordWriter&) = delete;
    RecordWriter& operator=(const RecordWriter&) = delete;
    ~RecordWriter() { writer.Commit(cursor); }

    template <class T>
    bool Value(const T& value) {
        if constexpr (IsFixedWidth<T>) {
            PutFixed(cursor, value);
            bytesLeft -= MaxFixedBytes<T>();
            return true;
        } else {
            writer.Commit(cursor);
            const bool isWritten = Write(writer, value);
            cursor = writer.Claim(bytesLeft);
            return isWritten;
        }
    }
    template <class T>
    bool Bounded(const T& value, std::type_identity_t<T> min, std::type_identity_t<T> max) {
        const bool isInRange = !(value < min || value > max);
        if (!isInRange) writer.Fail();
        return Value(value) && isInRange;
    }
    bool Finite(const float& value) { return Value(value); }

private:
    NetworkWriter& writer;
    std::size_t bytesLeft;
    std::byte* cursor;
};

template <class T>
concept CursorRecord = Record<T> && requires(T& value, RecordWriter& out, FixedBound& bound) {
    { value.Serialize(out) } -> std::convertible_to<bool>;
    { value.Serialize(bound) } -> std::convertible_to<bool>;
};

/// Reads a fixed-width value at the cursor.
template <class T>
T GetFixed(ReadCursor& in) {
    if constexpr (std::is_same_v<T, bool>) {
        return in.Byte() != 0;
    } else if constexpr (std::is_enum_v<T> && !std::is_same_v<T, std::byte>) {
        return static_cast<T>(GetFixed<std::underlying_type_t<T>>(in));
    } else if constexpr (IsByte<T>) {
        return static_cast<T>(in.Byte());
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(in.VarInt())));
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        return static_cast<T>(in.VarInt());
    } else if constexpr (std::is_integral_v<T>) {
        return static_cast<T>(in.VarUInt());
    } else {
        return in.LittleEndian<T>();
    }
}

/// The reading stream of a record: its fixed-width fields are read through a local copy of the
/// read position, which stays in registers whatever the fields are (a byte field may alias the
/// reader); texts, sequences and nested records through the reader. A failed read fails the
/// reader as any other read does.
class RecordReader {
public:
    static constexpr bool IsWriting = false;

    explicit RecordReader(NetworkReader& reader) : reader(reader), in(reader.Cursor()) {}
    RecordReader(const RecordReader&) = delete;
    RecordReader& operator=(const RecordReader&) = delete;
    ~RecordReader() { Store(in, reader.Cursor()); }

    template <class T>
    bool Value(T& value) {
        if constexpr (IsFixedWidth<T>) {
            value = GetFixed<T>(in);
            return true;
        } else {
            Store(in, reader.Cursor());
            const bool isRead = Read(reader, value);
            Store(reader.Cursor(), in);
            return isRead;
        }
    }
    template <class T>
    bool Bounded(T& value, std::type_identity_t<T> min, std::type_identity_t<T> max) {
        if (Value(value) && in.isOk && (value < min || value > max)) in.Fail();
        return in.isOk;
    }
    bool Finite(float& value) {
        value = in.FiniteFloat();
        return in.isOk;
    }

private:
    // Field by field: a copy as one wide load right after narrow stores would stall.
    static void Store(const ReadCursor& from, ReadCursor& to) {
        to.at = from.at;
        to.end = from.end;
        to.isOk = from.isOk;
    }

    NetworkReader& reader;
    ReadCursor in;
};

template <class T>
concept ReadCursorRecord = Record<T> && requires(T& value, RecordReader& in) {
    { value.Serialize(in) } -> std::convertible_to<bool>;
};

template <class Vector>
bool ReadElements(NetworkReader& reader, Vector& elements, std::uint64_t count) {
    elements.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count && reader.Ok(); ++i) {
        Read(reader, elements.emplace_back());
    }
    return reader.Ok();
}

template <class Vector>
bool WriteElements(NetworkWriter& writer, const Vector& elements) {
    using Element = typename Vector::value_type;
    if (!writer.WriteSequenceHeader(elements.size())) return false;
    if constexpr (IsFixedWidth<Element>) {
        std::byte* cursor = writer.Claim(elements.size() * MaxFixedBytes<Element>());
        for (const Element& element : elements) PutFixed(cursor, element);
        writer.Commit(cursor);
    } else {
        for (const auto& element : elements) {
            if (!Write(writer, element)) return false;
        }
    }
    return writer.Ok();
}

}  // namespace wire_detail

template <class T>
bool Write(NetworkWriter& writer, const T& value) {
    using namespace wire_detail;
    if constexpr (IsFixedWidth<T>) {
        std::byte* cursor = writer.Claim(MaxFixedBytes<T>());
        PutFixed(cursor, value);
        writer.Commit(cursor);
    } else if constexpr (std::is_same_v<T, std::string>) {
        writer.WriteText(std::string_view(value));
    } else if constexpr (IsVector<T>::value) {
        return WriteElements(writer, value);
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
    } else if constexpr (CursorRecord<T>) {
        // Serialize is shared with reading, hence not const; the writer never modifies.
        T& fields = const_cast<T&>(value);
        FixedBound bound;
        fields.Serialize(bound);
        bool isWritten = false;
        {
            RecordWriter out(writer, bound.bytes);
            isWritten = fields.Serialize(out);
        }
        return isWritten && writer.Ok();
    } else if constexpr (Record<T>) {
        return const_cast<T&>(value).Serialize(writer) && writer.Ok();
    } else if constexpr (CustomWire<T>) {
        return WireWrite(writer, value) && writer.Ok();
    } else {
        static_assert(sizeof(T) == 0, "no wire form for this type");
    }
    return writer.Ok();
}

template <class T>
bool NetworkReader::Value(T& value) {
    if constexpr (wire_detail::IsFixedWidth<T>) {
        value = wire_detail::GetFixed<T>(in);
        return true;
    } else {
        return Read(*this, value);
    }
}

template <class T>
bool Read(NetworkReader& reader, T& value) {
    using namespace wire_detail;
    if constexpr (IsFixedWidth<T>) {
        value = GetFixed<T>(reader.Cursor());
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (const auto text = reader.ReadTextView()) {
            value.assign(*text);
        } else {
            value.clear();
        }
    } else if constexpr (IsVector<T>::value) {
        value.clear();
        if (const auto count = reader.ReadSequenceHeader(MinWireBytes<typename T::value_type>())) {
            ReadElements(reader, value, *count);
        }
    } else if constexpr (IsOptional<T>::value) {
        using Inner = typename T::value_type;
        static_assert(std::is_same_v<Inner, std::string> || IsVector<Inner>::value,
                      "only texts and sequences have a null on the wire");
        if constexpr (std::is_same_v<Inner, std::string>) {
            if (const auto text = reader.ReadTextView()) {
                value.emplace(*text);
            } else {
                value.reset();
            }
        } else {
            value.reset();
            if (const auto count = reader.ReadSequenceHeader(MinWireBytes<typename Inner::value_type>())) {
                ReadElements(reader, value.emplace(), *count);
            }
        }
    } else if constexpr (ReadCursorRecord<T>) {
        bool isRead = false;
        {
            RecordReader in(reader);
            isRead = value.Serialize(in);
        }
        return isRead && reader.Ok();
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
