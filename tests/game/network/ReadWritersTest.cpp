/*
 * Pins down the exact bytes that the game's registered readers and writers put on the wire, so
 * that a changed format shows up as a failing test. Each test builds a fresh WireTypes through
 * GameTypes and compares encoded values with literal byte lists, or decodes such lists back. The
 * second half does the same for whole argument lists of targeted calls, whose types are taken from
 * the method pointer. Bytes are kept as int, which lets the expected lists be written as plain hex
 * numbers and printed readably on failure.
 */
#include "net/wire/WireTypes.hpp"

#include "net/core/NetworkBehaviour.hpp"

#include "game/lobby/GameMode.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/lobby/MatchEventFx.hpp"
#include "game/lobby/MatchResult.hpp"
#include "game/model/InventoryItem.hpp"
#include "game/model/ItemTypes.hpp"
#include "game/network/ReadWriters.hpp"
#include "game/popups/DamagePopup.hpp"
#include "game/ui/UISkillPanel.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Writes one value into an empty writer and returns its bytes. A type without a registered writer
// makes the expectation fail, and the bytes written so far are still returned.
template <class T>
std::vector<int> Encode(const net::WireTypes& types, const T& value) {
    net::NetworkWriter writer;
    EXPECT_TRUE(types.Write(writer, value));
    std::vector<int> bytes;
    for (std::byte byte : writer.Data()) bytes.push_back(static_cast<int>(byte));
    return bytes;
}

// The counterpart of Encode. It also expects the reader to be at its end, so a reader that leaves
// bytes unread fails even when the value itself looks right. T must be default constructible.
template <class T>
T Decode(const net::WireTypes& types, const std::vector<int>& bytes) {
    std::vector<std::byte> data;
    for (int byte : bytes) data.push_back(static_cast<std::byte>(byte));
    net::NetworkReader reader(data);
    T value{};
    EXPECT_TRUE(types.Read(reader, value));
    EXPECT_TRUE(reader.AtEnd());
    return value;
}

net::WireTypes GameTypes() {
    net::WireTypes types;
    game::InitReadWriters(types);
    return types;
}

TEST(ReadWriters, EnumerationsTravelAsVarIntsAndTheMatchEffectAsOneByte) {
    const net::WireTypes types = GameTypes();
    // Signed numbers are zigzag coded first, so n becomes 2n for n >= 0 and -2n - 1 below zero. An
    // expected byte of 0x04 therefore stands for the value 2.
    EXPECT_EQ(Encode(types, game::GameMode::TeamDeathmatch), (std::vector<int>{0x04}));
    EXPECT_EQ(Encode(types, game::EquipmentType::Helmet), (std::vector<int>{0x08}));
    // -121 becomes 2 * 121 - 1 = 241. Values up to 240 fit in one byte; 241 needs two, a prefix of
    // 0xF1 and the rest above 240, which is 1.
    EXPECT_EQ(Encode(types, static_cast<game::GameMode>(-121)), (std::vector<int>{0xF1, 0x01}));
    // Read backwards: 240 + 256 * (0xF8 - 0xF1) + 0xFE = 240 + 1792 + 254 = 2286, and halving that
    // gives 1143. The number names no known mode but must survive the trip.
    EXPECT_EQ(Decode<game::GameMode>(types, {0xF8, 0xFE}), static_cast<game::GameMode>(1143));
    EXPECT_EQ(Encode(types, game::MatchEventFx::Fog), (std::vector<int>{0x02}));
    // The effect is a raw byte without zigzag, so 0xC8 reads as 200 and not as 100.
    EXPECT_EQ(Decode<game::MatchEventFx>(types, {0xC8}), static_cast<game::MatchEventFx>(200));
}

TEST(ReadWriters, PopupAndSkillKindsTravelAsVarIntsAndUnknownNumbersPassThrough) {
    const net::WireTypes types = GameTypes();
    EXPECT_EQ(Encode(types, game::DamagePopup::PopupType::Miss), (std::vector<int>{0x06}));
    EXPECT_EQ(Encode(types, game::DamagePopup::PopupType::Damage), (std::vector<int>{0x00}));
    EXPECT_EQ(Encode(types, game::UISkillPanel::SkillType::Tech), (std::vector<int>{0x08}));
    // 0x12 is 18, which halves to 9. A reader must hand on such an unknown number instead of
    // rejecting it.
    EXPECT_EQ(Decode<game::UISkillPanel::SkillType>(types, {0x12}), static_cast<game::UISkillPanel::SkillType>(9));
    EXPECT_EQ(Decode<game::DamagePopup::PopupType>(types, {0x02}), game::DamagePopup::PopupType::Crit);
}

TEST(ReadWriters, MatchResultHasTheFixedByteLayout) {
    const net::WireTypes types = GameTypes();
    const game::MatchResult won{true, 50, 1, 4, 2, 3, 130, 95, std::nullopt};
    // Field by field: true is 0x01, 50 doubles to 0x64, then 1, 4, 2 and 3 double to 0x02, 0x08,
    // 0x04 and 0x06. 130 doubles to 260, which is 0xF1 and 260 - 240 = 0x14. 95 doubles to 0xBE,
    // and the last two zero bytes are the missing name.
    EXPECT_EQ(Encode(types, won), (std::vector<int>{0x01, 0x64, 0x02, 0x08, 0x04, 0x06, 0xF1, 0x14, 0xBE, 0x00, 0x00}));
    const game::MatchResult lost{false, 0, 3, 4, 1, 0, 1000, 61, std::string("Bob")};
    const std::vector<int> bytes = Encode(types, lost);
    ASSERT_GE(bytes.size(), 5u);
    // A string starts with a two-byte little-endian length plus one, here 3 + 1 = 4, followed by
    // its characters. Length 0 is thus free to mean no string at all.
    EXPECT_EQ(std::vector<int>(bytes.end() - 5, bytes.end()), (std::vector<int>{0x04, 0x00, 0x42, 0x6F, 0x62}));
    const auto read = Decode<game::MatchResult>(types, bytes);
    EXPECT_EQ(read.damageDealt, 1000);
    EXPECT_EQ(read.killedBy, std::optional<std::string>("Bob"));
    EXPECT_EQ(Decode<game::MatchResult>(types, Encode(types, won)).killedBy, std::nullopt);
}

TEST(ReadWriters, BagListsCarryCountPlusOneWithZeroForNull) {
    const net::WireTypes types = GameTypes();
    const std::vector<game::InventoryItem> bag{{101, 1}, {7, 20}};
    // Two items give a count byte of 3. Each item then follows as id and amount: 101 doubles to
    // 202 = 0xCA, 1 to 0x02, 7 to 0x0E and 20 to 0x28.
    EXPECT_EQ(Encode(types, bag), (std::vector<int>{0x03, 0xCA, 0x02, 0x0E, 0x28}));
    EXPECT_EQ(Encode(types, std::vector<game::InventoryItem>{}), (std::vector<int>{0x01}));
    EXPECT_EQ(Decode<std::vector<game::InventoryItem>>(types, {0x03, 0xCA, 0x02, 0x0E, 0x28}), bag);
    EXPECT_TRUE(Decode<std::vector<game::InventoryItem>>(types, {0x00}).empty());
    EXPECT_EQ(Encode(types, std::vector<float>{1.0f}), (std::vector<int>{0x02, 0x00, 0x00, 0x80, 0x3F}));
}

TEST(ReadWriters, TruncatedOrOversizedInputFailsInsteadOfReadingPastTheEnd) {
    const net::WireTypes types = GameTypes();
    // The first input announces two items but ends after the first id, the second announces a
    // count far larger than the data behind it, and the third lacks even the count.
    for (const std::vector<int>& bytes :
         {std::vector<int>{0x03, 0xCA}, std::vector<int>{0xFC, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}, std::vector<int>{}}) {
        std::vector<std::byte> data;
        for (int byte : bytes) data.push_back(static_cast<std::byte>(byte));
        net::NetworkReader reader(data);
        std::vector<game::InventoryItem> bag;
        EXPECT_FALSE(types.Read(reader, bag));
    }
}

}  // namespace

namespace {

// Encodes the arguments of a targeted call. The wire types come from the method's own signature,
// so changing a parameter of that method changes the bytes compared below.
template <auto Method, class... Values>
std::vector<int> EncodeTargetArguments(const net::WireTypes& types, const Values&... values) {
    using Arguments = typename net::call_detail::TargetTraits<decltype(Method)>::Arguments;
    net::NetworkWriter writer;
    EXPECT_TRUE(net::call_detail::WriteArguments<Arguments>(types, writer, values...));
    std::vector<int> bytes;
    for (std::byte byte : writer.Data()) bytes.push_back(static_cast<int>(byte));
    return bytes;
}

// Reads the arguments into a tuple in declaration order, one index per element, which lets the
// caller unpack them with a structured binding.
template <auto Method>
auto DecodeTargetArguments(const net::WireTypes& types, const std::vector<int>& bytes) {
    using Arguments = typename net::call_detail::TargetTraits<decltype(Method)>::Arguments;
    std::vector<std::byte> data;
    for (int byte : bytes) data.push_back(static_cast<std::byte>(byte));
    net::NetworkReader reader(data);
    Arguments arguments;
    EXPECT_TRUE(net::call_detail::ReadArguments(types, reader, arguments,
                                                std::make_index_sequence<std::tuple_size_v<Arguments>>{}));
    return arguments;
}

TEST(ReadWriters, MatchEventAndMeteorCallsCarryTheirArgumentsInOrder) {
    const net::WireTypes types = GameTypes();
    struct Case {
        const char* name;
        std::vector<int> bytes;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"fog for 2.5 s", EncodeTargetArguments<&game::LobbyPlayer::TargetMatchEvent>(types, game::MatchEventFx::Fog, 2.5f),
         {0x02, 0x00, 0x00, 0x20, 0x40}},
        {"blood moon, unknown kinds too, one byte",
         EncodeTargetArguments<&game::LobbyPlayer::TargetMatchEvent>(types, static_cast<game::MatchEventFx>(200), 0.0f),
         {0xC8, 0x00, 0x00, 0x00, 0x00}},
        {"one meteor",
         EncodeTargetArguments<&game::LobbyPlayer::TargetMeteors>(types, std::vector<engine::Vec2>{{1.0f, 2.0f}},
                                                                  std::vector<float>{0.5f}, false),
         {0x02, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x02, 0x00, 0x00, 0x00, 0x3F, 0x00}},
        {"empty unicorn wave",
         EncodeTargetArguments<&game::LobbyPlayer::TargetMeteors>(types, std::vector<engine::Vec2>{},
                                                                  std::vector<float>{}, true),
         {0x01, 0x01, 0x01}},
    };
    // The bytes were already encoded while the table was built, so a write failure is reported
    // before this loop and without a case name.
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(testCase.bytes, testCase.expected);
    }
    // A null array from another writer reads as an empty one.
    const auto [positions, delays, unicorns] = DecodeTargetArguments<&game::LobbyPlayer::TargetMeteors>(types, {0x00, 0x00, 0x01});
    EXPECT_TRUE(positions.empty());
    EXPECT_TRUE(delays.empty());
    EXPECT_TRUE(unicorns);
}

}  // namespace
