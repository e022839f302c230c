// Decodes arbitrary bytes as one of several records. Whatever decodes must encode, decode and
// encode again to the same bytes; nothing may read past the input or crash.

#include "net/wire/NetComponentRef.hpp"
#include "net/wire/Wire.hpp"
#include "net/wire/WireTypes.hpp"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

// Mode is int underneath and Fx a single byte, so enums of two widths are covered. Fx has no
// enumerator for 0, so its field in Result starts at Fog.
enum class Mode { None = 0, Deathmatch = 1 };
enum class Fx : std::uint8_t { Fog = 2 };

struct Item {
    std::int32_t id = 0;
    std::int32_t quantity = 0;

    // One template serves both reading and writing, so the order of the calls is the wire order,
    // and && stops at the first field that fails.
    template <class Stream>
    bool Serialize(Stream& stream) {
        return stream.Value(id) && stream.Value(quantity);
    }
};

struct Result {
    bool won = false;
    std::int32_t gold = 0;
    std::int32_t placement = 0;
    std::optional<std::string> killedBy;
    Mode mode = Mode::None;
    Fx fx = Fx::Fog;

    template <class Stream>
    bool Serialize(Stream& stream) {
        return stream.Value(won) && stream.Value(gold) && stream.Value(placement) && stream.Value(killedBy) &&
               stream.Value(mode) && stream.Value(fx);
    }
};

// Gathers the integer widths, both float sizes and nested containers in one record, so a field
// that consumes the wrong number of bytes shifts all those after it.
struct Everything {
    std::uint8_t byte = 0;
    std::int8_t signedByte = 0;
    std::int16_t shortValue = 0;
    std::uint16_t unsignedShort = 0;
    std::int64_t longValue = 0;
    std::uint64_t unsignedLong = 0;
    float single = 0;
    double wide = 0;
    std::string text;
    std::vector<float> floats;
    // The optional around the vector keeps an absent list apart from an empty one, and the two
    // must stay distinct through the round trip.
    std::optional<std::vector<std::string>> names;
    std::vector<std::vector<std::int32_t>> nested;
    net::NetComponentRef reference;
    std::optional<std::vector<Item>> items;
    Result result;

    template <class Stream>
    bool Serialize(Stream& stream) {
        return stream.Value(byte) && stream.Value(signedByte) && stream.Value(shortValue) &&
               stream.Value(unsignedShort) && stream.Value(longValue) && stream.Value(unsignedLong) &&
               stream.Value(single) && stream.Value(wide) && stream.Value(text) && stream.Value(floats) &&
               stream.Value(names) && stream.Value(nested) && stream.Value(reference) && stream.Value(items) &&
               stream.Value(result);
    }
};

struct Finite {
    float x = 0;
    float y = 0;
    std::uint8_t slot = 0;

    template <class Stream>
    bool Serialize(Stream& stream) {
        // Unlike the plain Value calls above, these put conditions on the content, so reader and
        // writer have to agree on what they refuse.
        return stream.Finite(x) && stream.Finite(y) && stream.Bounded(slot, std::uint8_t{0}, std::uint8_t{4});
    }
};

// Takes values that were just decoded, so a refusal by the writer means the reader accepted
// something that cannot be sent, and that aborts. The bytes are copied out because the writer ends
// with this call.
std::vector<std::byte> Encode(const auto& value) {
    net::NetworkWriter writer;
    if (!net::Write(writer, value)) std::abort();
    return {writer.Data().begin(), writer.Data().end()};
}

// Compares the first encoding with the second, not with the input, which may have bytes left over
// after the value. Comparing bytes also works for NaN, which is unequal to itself, and spares the
// records an operator==.
template <class T>
void RoundTrip(std::span<const std::byte> input) {
    net::NetworkReader reader(input);
    T value{};
    // Refusing malformed input is a normal outcome, not a finding.
    if (!net::Read(reader, value)) return;
    if (reader.Position() > input.size()) std::abort();
    const auto first = Encode(value);
    net::NetworkReader again(first);
    T copy{};
    // The first encoding holds exactly one value, so here, unlike with the input, leftover bytes
    // are an error.
    if (!net::Read(again, copy) || !again.AtEnd()) std::abort();
    if (Encode(copy) != first) std::abort();
}

// Reads three types in turn through the WireTypes table from one reader. Results are ignored, so a
// failed read is followed by further reads on the same reader.
void ThroughTable(std::span<const std::byte> input) {
    const net::WireTypes types;
    net::NetworkReader reader(input);
    std::optional<std::string> text;
    net::NetComponentRef reference;
    std::int32_t number = 0;
    (void)types.Read(reader, text);
    (void)types.Read(reader, reference);
    (void)types.Read(reader, number);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto input = std::as_bytes(std::span(data + 1, size - 1));
    // The modulus must match the number of cases: a first byte of 8 gives 8 % 6 = 2, the
    // Everything record.
    switch (data[0] % 6) {
        case 0: RoundTrip<Result>(input); break;
        case 1: RoundTrip<std::optional<std::vector<Item>>>(input); break;
        case 2: RoundTrip<Everything>(input); break;
        case 3: RoundTrip<Finite>(input); break;
        case 4: RoundTrip<std::vector<std::optional<std::string>>>(input); break;
        case 5: ThroughTable(input); break;
    }
    return 0;
}
