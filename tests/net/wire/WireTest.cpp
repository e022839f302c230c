/*
 * Pins the wire format byte by byte and checks that the reader turns down malformed input. Encode
 * runs a value through net::Write and returns the bytes, DecodeAll runs bytes through net::Read
 * and also demands that none are left over, and many tests compare both directions with literal
 * bytes. Records describe themselves with one Serialize template that serves the writing and the
 * reading stream, so their field order is their wire order. Signed integers are zig-zag coded
 * before the variable-length form, and sequences and texts store their length plus one, which
 * leaves zero for null.
 */
#include "net/wire/Wire.hpp"

#include "net/wire/NetComponentRef.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Turns std::byte into plain numbers, so that results can be compared with literal lists such as
// {0xF1, 0x02}.
Bytes ToBytes(const net::NetworkWriter& writer) {
    Bytes bytes;
    for (std::byte b : writer.Data()) bytes.push_back(std::to_integer<std::uint8_t>(b));
    return bytes;
}

// A view without a copy: the vector must outlive the span and any reader built on it.
std::span<const std::byte> AsSpan(const Bytes& bytes) {
    return std::as_bytes(std::span(bytes));
}

// Uses EXPECT rather than ASSERT, since a fatal assertion can't be used in a function that returns
// a value.
template <class T>
Bytes Encode(const T& value) {
    net::NetworkWriter writer;
    EXPECT_TRUE(net::Write(writer, value));
    return ToBytes(writer);
}

// Empty means that the read failed or that bytes were left over. When T is itself an optional, the
// outer level tells whether decoding worked and the inner one whether the value was null.
template <class T>
std::optional<T> DecodeAll(const Bytes& bytes) {
    net::NetworkReader reader(AsSpan(bytes));
    T value{};
    if (!net::Read(reader, value) || !reader.AtEnd()) return std::nullopt;
    return value;
}

// No underlying type is given, so it is int and travels zig-zag coded, unlike the one-byte enum
// below.
enum class GameMode { None = 0, Deathmatch = 1, TeamDeathmatch = 2 };
enum class MatchEventFx : std::uint8_t { FireflyBloom = 1, Fog = 2, BloodMoon = 3 };

struct MatchResult {
    bool won = false;
    std::int32_t goldReward = 0;
    std::int32_t placement = 0;
    std::int32_t totalPlayers = 0;
    std::int32_t kills = 0;
    std::int32_t monsterKills = 0;
    std::int32_t damageDealt = 0;
    std::int32_t survivedSeconds = 0;
    std::optional<std::string> killedBy;

    friend bool operator==(const MatchResult&, const MatchResult&) = default;

    // The chain stops at the first field that fails, and its order fixes the record's layout.
    // Swapping two fields changes the bytes and breaks the literal records in the tests.
    template <class Stream>
    bool Serialize(Stream& stream) {
        return stream.Value(won) && stream.Value(goldReward) && stream.Value(placement) &&
               stream.Value(totalPlayers) && stream.Value(kills) && stream.Value(monsterKills) &&
               stream.Value(damageDealt) && stream.Value(survivedSeconds) && stream.Value(killedBy);
    }
};

struct InventoryItem {
    std::int32_t itemID = 0;
    std::int32_t quantity = 0;

    friend bool operator==(const InventoryItem&, const InventoryItem&) = default;

    template <class Stream>
    bool Serialize(Stream& stream) {
        return stream.Value(itemID) && stream.Value(quantity);
    }
};

struct VarIntCase {
    std::int32_t value;
    Bytes bytes;
};

// Zig-zag maps 0, -1, 1, -2 to 0, 1, 2, 3, so small negative numbers stay short. 121 becomes 242
// and -121 becomes 241, the first values that need a second byte. 1143 becomes 2286; less 240 that
// is 0x7FE, whose high part 7 is added to 0xF1 to give 0xF8, followed by 0xFE.
TEST(Wire, VarIntFormsMatchTheTable) {
    const VarIntCase cases[] = {
        {-1, {0x01}},
        {0, {0x00}},
        {1, {0x02}},
        {120, {0xF0}},
        {121, {0xF1, 0x02}},
        {-121, {0xF1, 0x01}},
        {1143, {0xF8, 0xFE}},
        {1144, {0xF9, 0x00, 0x00}},
        {33912, {0xFA, 0xF0, 0x08, 0x01}},
        {std::numeric_limits<std::int32_t>::max(), {0xFB, 0xFE, 0xFF, 0xFF, 0xFF}},
        {std::numeric_limits<std::int32_t>::min(), {0xFB, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.value);
        EXPECT_EQ(Encode(testCase.value), testCase.bytes);
        EXPECT_EQ(DecodeAll<std::int32_t>(testCase.bytes), testCase.value);
    }
}

struct VarUIntCase {
    std::uint64_t value;
    Bytes bytes;
};

// Up to 240 the byte is the value itself. Up to 2287 the value less 240 is split over two bytes,
// and up to 67823 the value less 2288 follows 0xF9. From there 0xFA to 0xFF announce three to
// eight little-endian bytes: 67824 is 0x0108F0 and is stored as F0 08 01.
TEST(Wire, VarUIntBoundariesTakeTheGivenLengths) {
    const VarUIntCase cases[] = {
        {0, {0x00}},
        {240, {0xF0}},
        {241, {0xF1, 0x01}},
        {2287, {0xF8, 0xFF}},
        {2288, {0xF9, 0x00, 0x00}},
        {67823, {0xF9, 0xFF, 0xFF}},
        {67824, {0xFA, 0xF0, 0x08, 0x01}},
        {(1ull << 24) - 1, {0xFA, 0xFF, 0xFF, 0xFF}},
        {1ull << 24, {0xFB, 0x00, 0x00, 0x00, 0x01}},
        {(1ull << 32) - 1, {0xFB, 0xFF, 0xFF, 0xFF, 0xFF}},
        {1ull << 32, {0xFC, 0x00, 0x00, 0x00, 0x00, 0x01}},
        {1ull << 56, {0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}},
        {std::numeric_limits<std::uint64_t>::max(), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    // 32-bit values take the same forms; packed in a sequence, each value's bytes follow the last.
    std::vector<std::uint32_t> narrow;
    // The first byte holds the place of the sequence header until the number of elements is known.
    Bytes packed{0x00};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.value);
        EXPECT_EQ(Encode(testCase.value), testCase.bytes);
        EXPECT_EQ(DecodeAll<std::uint64_t>(testCase.bytes), testCase.value);
        // Wider values can't be narrowed without loss, so they are left out of the 32-bit checks.
        if (testCase.value > std::numeric_limits<std::uint32_t>::max()) continue;
        EXPECT_EQ(Encode(static_cast<std::uint32_t>(testCase.value)), testCase.bytes);
        narrow.push_back(static_cast<std::uint32_t>(testCase.value));
        packed.insert(packed.end(), testCase.bytes.begin(), testCase.bytes.end());
    }
    // Ten of the cases fit into 32 bits, so the header is 11, well inside the one-byte form.
    packed[0] = static_cast<std::uint8_t>(narrow.size() + 1);
    EXPECT_EQ(Encode(narrow), packed);
}

TEST(Wire, Int32ReadKeepsTheLowBitsOfAWiderValue) {
    // zig-zag of 2^32 + 5 is 2^33 + 10; the 32-bit read keeps 5.
    const Bytes bytes = Encode(std::int64_t{(1ll << 32) + 5});
    EXPECT_EQ(DecodeAll<std::int32_t>(bytes), 5);
}

TEST(Wire, MatchResultRecordsMatchTheirBytes) {
    // The reward 50 doubles to 0x64 under zig-zag. The damage 130 becomes 260, which is 20 above
    // 240, hence F1 14. The missing killer is a text header of two zero bytes.
    const MatchResult winner{true, 50, 1, 4, 2, 3, 130, 95, std::nullopt};
    const Bytes winnerBytes = {0x01, 0x64, 0x02, 0x08, 0x04, 0x06, 0xF1, 0x14, 0xBE, 0x00, 0x00};
    EXPECT_EQ(Encode(winner), winnerBytes);
    EXPECT_EQ(DecodeAll<MatchResult>(winnerBytes), winner);

    const MatchResult loser{false, 0, 3, 4, 1, 0, 1000, 61, std::string("Bob")};
    const Bytes loserBytes = Encode(loser);
    const Bytes tail = {0x04, 0x00, 0x42, 0x6F, 0x62};
    // Guards the iterator arithmetic in the next check, which would step before the beginning of a
    // shorter vector.
    ASSERT_GE(loserBytes.size(), tail.size());
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), loserBytes.end() - static_cast<std::ptrdiff_t>(tail.size())));
    EXPECT_EQ(DecodeAll<MatchResult>(loserBytes), loser);
}

TEST(Wire, SequencesKeepNullApartFromEmpty) {
    using Items = std::optional<std::vector<InventoryItem>>;
    // Two items give the header 3. Then come the fields in order: 101 as 0xCA, 1 as 0x02, 7 as
    // 0x0E and 20 as 0x28.
    EXPECT_EQ(Encode(Items(std::vector<InventoryItem>{{101, 1}, {7, 20}})), (Bytes{0x03, 0xCA, 0x02, 0x0E, 0x28}));
    EXPECT_EQ(Encode(Items(std::vector<InventoryItem>{})), Bytes{0x01});
    EXPECT_EQ(Encode(Items()), Bytes{0x00});

    EXPECT_EQ(DecodeAll<Items>({0x00}), std::optional<Items>(Items()));
    EXPECT_EQ(DecodeAll<Items>({0x01}), std::optional<Items>(Items(std::vector<InventoryItem>{})));
    // Without optional, null reads as an empty list.
    EXPECT_EQ(DecodeAll<std::vector<InventoryItem>>({0x00}), std::vector<InventoryItem>{});
}

// A text header has a fixed two bytes, low byte first, and counts bytes plus one: "Bob" starts
// with 04 00. Null and empty differ in the header alone, and a plain string reads null as empty.
TEST(Wire, TextsKeepNullApartFromEmpty) {
    using Text = std::optional<std::string>;
    EXPECT_EQ(Encode(Text()), (Bytes{0x00, 0x00}));
    EXPECT_EQ(Encode(Text("")), (Bytes{0x01, 0x00}));
    EXPECT_EQ(Encode(std::string("Bob")), (Bytes{0x04, 0x00, 0x42, 0x6F, 0x62}));
    EXPECT_EQ(DecodeAll<Text>({0x00, 0x00}), std::optional<Text>(Text()));
    EXPECT_EQ(DecodeAll<Text>({0x01, 0x00}), std::optional<Text>(Text("")));
    EXPECT_EQ(DecodeAll<std::string>({0x00, 0x00}), std::string());
}

// The 16-bit header stores the length plus one, so 65534 bytes give 65535, the highest it can
// hold; one byte more would wrap round to zero, the mark for null. Sequences stop at 2^24
// elements. A refused write leaves the writer failed, so Reset is needed before the second half.
TEST(Wire, WriterRefusesTooLongTextsAndTooLongSequences) {
    net::NetworkWriter writer;
    EXPECT_TRUE(writer.WriteText(std::string(65534, 'a')));
    EXPECT_EQ(writer.Size(), 2u + 65534u);
    EXPECT_FALSE(writer.WriteText(std::string(65535, 'a')));
    EXPECT_FALSE(writer.Ok());

    writer.Reset();
    EXPECT_TRUE(writer.WriteSequenceHeader(16777216));
    EXPECT_FALSE(writer.WriteSequenceHeader(16777217));
}

TEST(Wire, EnumsTravelAsTheirUnderlyingType) {
    EXPECT_EQ(Encode(MatchEventFx::Fog), Bytes{0x02});
    EXPECT_EQ(Encode(GameMode::TeamDeathmatch), Bytes{0x04});
    // A number without a named enumerator is kept and not refused: 0x0E is zig-zag for 7. Code
    // that needs a known mode has to check for it after the read.
    EXPECT_EQ(DecodeAll<GameMode>({0x0E}), static_cast<GameMode>(7));
    EXPECT_EQ(DecodeAll<MatchEventFx>({0xC8}), static_cast<MatchEventFx>(200));
}

TEST(Wire, PrimitivesRoundTrip) {
    EXPECT_EQ(Encode(1.5f), (Bytes{0x00, 0x00, 0xC0, 0x3F}));
    EXPECT_EQ(DecodeAll<float>({0x00, 0x00, 0xC0, 0x3F}), 1.5f);
    // Writers here produce 0 or 1, but a read takes a nonzero byte such as 7 as true.
    EXPECT_EQ(DecodeAll<bool>({0x07}), true);
    EXPECT_EQ(DecodeAll<bool>({0x00}), false);
    EXPECT_EQ(DecodeAll<double>(Encode(-2.25)), -2.25);
    // The first number is not zig-zag coded: 300 less 240 is 60, which gives F1 3C. The second
    // fits into one byte.
    EXPECT_EQ(Encode(net::NetComponentRef{300, 2}), (Bytes{0xF1, 0x3C, 0x02}));
    EXPECT_EQ(DecodeAll<net::NetComponentRef>({0xF1, 0x3C, 0x02}), (net::NetComponentRef{300, 2}));
    const std::vector<float> floats{1.0f, -0.5f};
    // A header byte of 3, then two floats of four bytes.
    EXPECT_EQ(Encode(floats).size(), 1u + 8u);
    EXPECT_EQ(DecodeAll<std::vector<float>>(Encode(floats)), floats);
}

// Cuts the record at every length short of the full one, so the end falls once inside or before
// each field, including the middle of a two-byte number and of the text. The position must not
// pass the end in spite of the failure.
TEST(Wire, TruncatedInputFailsCleanly) {
    const Bytes full = Encode(MatchResult{false, 0, 3, 4, 1, 0, 1000, 61, std::string("Bob")});
    for (std::size_t length = 0; length < full.size(); ++length) {
        SCOPED_TRACE(length);
        const Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length));
        net::NetworkReader reader(AsSpan(cut));
        MatchResult value;
        EXPECT_FALSE(net::Read(reader, value));
        EXPECT_FALSE(reader.Ok());
        EXPECT_LE(reader.Position(), cut.size());
    }
}

// An announced length has to be held against the bytes that are left. Five floats need 20 bytes
// where three are present, and a header of 0xFFFFFF would otherwise ask for about 64 MB on the
// strength of a six-byte message.
TEST(Wire, ReaderRefusesLengthsPastTheEnd) {
    const Bytes texts[] = {
        {0x05, 0x00, 0x41},  // four bytes announced, one present
        {0xFF, 0xFF},        // header alone
        {0x01},              // half a header
    };
    for (const auto& bytes : texts) {
        EXPECT_FALSE(DecodeAll<std::optional<std::string>>(bytes));
    }
    const Bytes floatLists[] = {
        {0xFB, 0xFF, 0xFF, 0xFF, 0x00, 0x01},  // sixteen million floats announced, one byte left
        {0x06, 0x00, 0x00, 0x00},              // five floats announced, three bytes left
        {0xFA, 0xFF},                          // count cut short
    };
    for (const auto& bytes : floatLists) {
        EXPECT_FALSE(DecodeAll<std::optional<std::vector<float>>>(bytes));
    }
}

// C0 AF is a two-byte spelling of "/", and ED A0 80 is the surrogate U+D800. UTF-8 forbids both,
// although their bit patterns look like ordinary sequences.
TEST(Wire, ReaderRefusesMalformedUtf8) {
    const Bytes overlong = {0x03, 0x00, 0xC0, 0xAF};
    const Bytes surrogate = {0x04, 0x00, 0xED, 0xA0, 0x80};
    const Bytes valid = {0x05, 0x00, 0xC3, 0xBC, 0xC3, 0x9F};  // "üß"
    EXPECT_FALSE(DecodeAll<std::string>(overlong));
    EXPECT_FALSE(DecodeAll<std::string>(surrogate));
    EXPECT_EQ(DecodeAll<std::string>(valid), std::string("\xC3\xBC\xC3\x9F"));
}

TEST(Wire, FiniteReadRefusesNanAndInfinity) {
    const float values[] = {std::nanf(""), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    for (float value : values) {
        const Bytes bytes = Encode(value);
        net::NetworkReader plain(AsSpan(bytes));
        plain.ReadFloat();
        EXPECT_TRUE(plain.Ok());
        net::NetworkReader checked(AsSpan(bytes));
        // Starts at a value other than zero, so the last check proves that a refused read writes 0
        // to the field and does not leave it untouched.
        float stored = 1.0f;
        EXPECT_FALSE(checked.Finite(stored));
        EXPECT_EQ(stored, 0.0f);
    }
}

struct EquipRequest {
    std::uint8_t slot = 0;
    std::uint32_t itemId = 0;

    template <class Stream>
    bool Serialize(Stream& stream) {
        // Both ends of the range are allowed: slot 4 passes and slot 5 fails the whole record,
        // even though the byte itself is readable.
        return stream.Bounded(slot, 0, 4) && stream.Value(itemId);
    }
};

TEST(Wire, BoundedFieldsFailTheReadOutsideTheirRange) {
    EXPECT_TRUE(DecodeAll<EquipRequest>({0x04, 0x07}));
    EXPECT_FALSE(DecodeAll<EquipRequest>({0x05, 0x07}));
}

}  // namespace

// The header's size depends on a length that is not known when the sequence begins, so EndSequence
// has to settle it afterwards. The stored number is the length plus one: 239 still fits into one
// byte, 240 takes two, 2287 three and 67823 four.
TEST(Wire, SequenceWrittenBeforeItsLengthIsKnownMatchesTheHeaderForm) {
    // Lengths on both sides of the one-, two- and three-byte headers.
    const std::size_t lengths[] = {0, 1, 239, 240, 2286, 2287, 67822, 67823};
    for (std::size_t length : lengths) {
        SCOPED_TRACE(length);
        Bytes payload(length);
        // A changing pattern instead of equal bytes, so that a payload shifted by one byte is
        // noticed.
        for (std::size_t i = 0; i < length; ++i) payload[i] = static_cast<std::uint8_t>(i * 7);
        net::NetworkWriter expected;
        net::Write(expected, std::int32_t{-3});
        net::Write(expected, payload);
        net::Write(expected, std::string("after"));

        net::NetworkWriter writer;
        net::Write(writer, std::int32_t{-3});
        // The mark remembers where the sequence starts and must be passed to the matching
        // EndSequence. The number before it and the text after it show that settling the header
        // damages neither neighbour.
        const std::size_t mark = writer.BeginSequence();
        writer.WriteRaw(AsSpan(payload));
        writer.EndSequence(mark);
        net::Write(writer, std::string("after"));
        EXPECT_EQ(ToBytes(writer), ToBytes(expected));

        net::NetworkReader reader(writer.Data());
        (void)reader.ReadVarInt32();
        const auto bytes = reader.ReadByteSequence();
        EXPECT_TRUE(reader.Ok());
        EXPECT_EQ(bytes.size(), length);
        // Reads correctly only if the byte sequence ended exactly where its header says.
        EXPECT_EQ(reader.ReadText(), std::optional<std::string>("after"));
    }
}

// Mixes fixed-width, variable-length and nested fields in one record, with defaults at awkward
// values such as a negative 64-bit number and the highest 16-bit one.
struct Profile {
    std::int64_t accountId = -9'000'000'000;
    bool isOnline = true;
    std::string biography;
    std::uint16_t level = 65535;
    std::vector<InventoryItem> bag;
    double lastSeen = 12345.5;
    GameMode mode = GameMode::TeamDeathmatch;

    template <class Stream>
    bool Serialize(Stream& stream) {
        return stream.Value(accountId) && stream.Value(isOnline) && stream.Value(biography) && stream.Value(level) &&
               stream.Value(bag) && stream.Value(lastSeen) && stream.Value(mode);
    }
};

TEST(Wire, RecordsWriteTheSameBytesAsTheirFieldsOneByOne) {
    // The long text makes the buffer grow between the record's fixed-width fields.
    const Profile profile{.biography = std::string(5000, 'b'), .bag = {{7, 1}, {-2, 300}}};
    net::NetworkWriter fieldByField;
    net::Write(fieldByField, profile.accountId);
    net::Write(fieldByField, profile.isOnline);
    net::Write(fieldByField, profile.biography);
    net::Write(fieldByField, profile.level);
    net::Write(fieldByField, profile.bag);
    net::Write(fieldByField, profile.lastSeen);
    net::Write(fieldByField, profile.mode);
    const Bytes expected = ToBytes(fieldByField);
    EXPECT_EQ(Encode(profile), expected);

    const auto decoded = DecodeAll<Profile>(expected);
    // The lines below dereference the result, so the test must stop here if decoding failed.
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->accountId, profile.accountId);
    EXPECT_EQ(decoded->biography, profile.biography);
    EXPECT_EQ(decoded->level, 65535);
    ASSERT_EQ(decoded->bag.size(), 2u);
    EXPECT_EQ(decoded->bag[1].quantity, 300);
    EXPECT_EQ(decoded->mode, GameMode::TeamDeathmatch);
}

// The texts put a multi-byte character or a bad byte behind at least eight ASCII characters, at
// different offsets within the next eight. A check that skips ASCII in blocks must still look
// closely at the place where the run ends.
TEST(Wire, TextValidationLooksPastLongAsciiRuns) {
    struct Case {
        std::string text;
        bool isValid;
    };
    const Case cases[] = {
        {"abcdefgh", true},
        {"abcdefghijklmnopq", true},
        {"abcdefgh\xC3\xBC", true},             // ü right after a full ASCII word
        {"abcdefghijk\xE2\x82\xAC" "x", true},  // € inside the second word
        {"abcdefgh\xFF", false},
        {"abcdefghijklmnop\x80", false},          // a lone continuation byte at the end
        {"abcdefghi\xC0\xAF", false},             // overlong
        {"abcdefghijkl\xED\xA0\x80", false},      // surrogate
        {"abcdefgh\xF4\x90\x80\x80", false},      // past U+10FFFF
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.text);
        // Builds the two-byte text header by hand. The high byte can stay 0 because these texts
        // are far shorter than 255 bytes.
        Bytes bytes{static_cast<std::uint8_t>(entry.text.size() + 1), 0x00};
        bytes.insert(bytes.end(), entry.text.begin(), entry.text.end());
        EXPECT_EQ(DecodeAll<std::string>(bytes).has_value(), entry.isValid);
    }
}
