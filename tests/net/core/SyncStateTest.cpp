/*
 * Pins down the exact bytes components produce for full state and for deltas, and reads them back.
 * Components write straight into a NetworkWriter, with no client or transport between. Full state
 * lists the values in declaration order without a mask; a delta starts with a mask of changed
 * variables and holds just their values. The worlds run an active server, because the tests depend
 * on assignments marking variables dirty, and ClearDirty separates one delta from the next.
 */
#include "engine/core/World.hpp"
#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkServer.hpp"
#include "tests/net/core/TestComponents.hpp"

#include <gtest/gtest.h>

#include <cstring>

using nettest::MixedKinds;
using nettest::Mode;
using nettest::Record13;
using nettest::TurretLike;

namespace {

// Copies the written data into plain integers, so that it compares with byte lists and a failed
// check prints readable numbers.
std::vector<std::uint8_t> Bytes(const net::NetworkWriter& writer) {
    const auto data = writer.Data();
    const auto* begin = reinterpret_cast<const std::uint8_t*>(data.data());
    return {begin, begin + data.size()};
}

/// A World whose server is active, so that writes mark dirty bits.
struct ServerWorld {
    ServerWorld() { net::NetworkContext::Of(world).Server().ListenLocal(); }
    engine::World world;
};

// Gives the float in the host's byte order, which equals the wire form on a little-endian machine:
// 90.0f becomes 00 00 B4 42.
std::vector<std::uint8_t> FloatBytes(float value) {
    std::uint8_t bytes[4];
    std::memcpy(bytes, &value, 4);
    return {bytes, bytes + 4};
}

}  // namespace

TEST(SyncState, ThirteenVariablesFullAndDeltaBytes) {
    ServerWorld server;
    auto& record = server.world.CreateObject("player").Add<Record13>();
    net::NetworkWriter full;
    record.WriteFullState(full);
    // In order: isReady, selectedMode and isBot as zeros, then currentMatchId, whose -1 becomes 01
    // in zigzag form. Twelve zero bytes follow for the vector and one for each of the eight
    // remaining variables, 24 bytes in all.
    std::vector<std::uint8_t> expected{0x00, 0x00, 0x00, 0x01};
    expected.insert(expected.end(), 12, 0x00);
    expected.insert(expected.end(), {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    EXPECT_EQ(Bytes(full), expected);

    record.isReady = true;
    record.matchKills = 3;
    // A repeated write leaves the mask as it was. isReady is bit 0 and matchKills bit 5, so the
    // mask is 0x01 + 0x20 = 0x21; in the delta, true is 01 and 3 in zigzag form is 06.
    record.matchKills = 3;
    EXPECT_EQ(record.DirtyMask(), 0x21u);
    net::NetworkWriter delta;
    record.WriteDelta(delta);
    EXPECT_EQ(Bytes(delta), (std::vector<std::uint8_t>{0x21, 0x01, 0x06}));

    // Without this the second delta would still carry isReady and matchKills.
    record.ClearDirty();
    record.matchKills = 3;
    EXPECT_FALSE(record.IsDirty()) << "an equal value marks nothing";
    record.selectedMode = Mode::TeamDeathmatch;
    // Bit 9, thus 0x200 in the mask. As a VarUInt, 300 - 240 = 60 gives the lead byte 241 (F1) and
    // then 60 (3C).
    record.partnerNetId = 300u;
    net::NetworkWriter second;
    record.WriteDelta(second);
    // mask 0x202 as VarUInt (241 + (514-240)/256 = 242, (514-240)%256 = 18), mode VarInt(2)=04, 300 as VarUInt.
    EXPECT_EQ(Bytes(second), (std::vector<std::uint8_t>{0xF2, 0x12, 0x04, 0xF1, 0x3C}));
}

TEST(SyncState, SubclassContinuesBitsAndRepeatsTheMask) {
    ServerWorld server;
    auto& turret = server.world.CreateObject("turret").Add<TurretLike>();
    turret.teamId = 2;
    turret.aimAngle = 90.0f;
    EXPECT_EQ(turret.DirtyMask(), 0x5u) << "aimAngle is bit 2 (value 4) after teamId and placed";

    net::NetworkWriter full;
    turret.WriteFullState(full);
    // Full state has no mask at either class level: 04 is teamId 2 in zigzag form, 00 is placed,
    // and the angle's four bytes follow.
    std::vector<std::uint8_t> expectedFull{0x04, 0x00};
    const auto angle = FloatBytes(90.0f);
    expectedFull.insert(expectedFull.end(), angle.begin(), angle.end());
    EXPECT_EQ(Bytes(full), expectedFull);

    net::NetworkWriter delta;
    turret.WriteDelta(delta);
    // The base part is mask 05 and teamId 04; the subclass part opens with the whole mask 05
    // again, not with its own bit alone, before the angle.
    std::vector<std::uint8_t> expectedDelta{0x05, 0x04, 0x05};
    expectedDelta.insert(expectedDelta.end(), angle.begin(), angle.end());
    EXPECT_EQ(Bytes(delta), expectedDelta);

    ServerWorld reader;
    auto& copy = reader.world.CreateObject("copy").Add<TurretLike>();
    net::NetworkReader input(delta.Data());
    ASSERT_TRUE(copy.ReadDelta(input));
    EXPECT_EQ(copy.teamId.Get(), 2);
    EXPECT_EQ(copy.aimAngle.Get(), 90.0f);
    // Bit 1 was not in the mask, so the copy keeps its initial value.
    EXPECT_FALSE(copy.placed.Get());
}

TEST(SyncState, MalformedDeltaFailsWithoutApplyingGarbage) {
    ServerWorld server;
    auto& record = server.world.CreateObject("player").Add<Record13>();
    // 0x10 is bit 4, currentMatchCenter. The last input has the full 13 bytes, so its length is
    // fine and the NaN (00 00 C0 7F) alone must make it fail.
    const std::vector<std::vector<std::uint8_t>> inputs{
        {},                        // no mask
        {0x10},                    // currentMatchCenter announced, no floats
        {0x10, 0x00, 0x00, 0xC0},  // truncated vector
        {0x10, 0x00, 0x00, 0xC0, 0x7F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // NaN
    };
    // One record takes all the inputs in turn, so a vector changed by one failed read would also
    // show in the later checks.
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.size());
        net::NetworkReader reader(std::as_bytes(std::span(input)));
        EXPECT_FALSE(record.ReadDelta(reader));
        EXPECT_EQ(record.currentMatchCenter.Get(), engine::Vec3{});
    }
}

TEST(SyncState, EveryKindWritesItsGenericFormInOrder) {
    ServerWorld server;
    auto& mixed = server.world.CreateObject("mixed").Add<MixedKinds>();
    const std::string longName(3000, 'n');  // grows the writer between fixed-width values
    mixed.name = longName;
    mixed.score = -5'000'000'000;
    mixed.spot = engine::Vec3{1.0f, 2.0f, 3.0f};
    // This value, the offset and the token sit at the limits of their types, where a narrowed or
    // wrongly signed encoding would show.
    mixed.level = std::uint16_t{65535};
    mixed.seenAt = 0.25;
    mixed.offset = std::int16_t{-32768};
    mixed.token = ~std::uint64_t{0};
    mixed.mode = Mode::TeamDeathmatch;

    // Built with the free Write functions in MixedKinds' declaration order, so any shortcut in
    // WriteFullState has to match them byte for byte. Reordering the members there means
    // reordering these calls.
    net::NetworkWriter expected;
    net::Write(expected, longName);
    net::Write(expected, mixed.score.Get());
    net::Write(expected, mixed.spot.Get());
    net::Write(expected, mixed.level.Get());
    net::Write(expected, mixed.seenAt.Get());
    net::Write(expected, mixed.offset.Get());
    net::Write(expected, mixed.token.Get());
    net::Write(expected, mixed.mode.Get());
    net::NetworkWriter full;
    full.WriteByte(0x7F);  // state after other bytes, as in a message
    mixed.WriteFullState(full);
    const std::vector<std::uint8_t> written = Bytes(full);
    ASSERT_EQ(written.size(), expected.Size() + 1);
    EXPECT_EQ(std::vector<std::uint8_t>(written.begin() + 1, written.end()), Bytes(expected));

    mixed.ClearDirty();
    mixed.spot = engine::Vec3{-1.0f, 0.0f, 0.0f};
    mixed.token = std::uint64_t{1};
    net::NetworkWriter expectedDelta;
    // spot is bit 2 (0x04) and token bit 6 (0x40), together 0x44.
    net::Write(expectedDelta, std::uint64_t{0x44});
    net::Write(expectedDelta, mixed.spot.Get());
    net::Write(expectedDelta, mixed.token.Get());
    net::NetworkWriter delta;
    mixed.WriteDelta(delta);
    EXPECT_EQ(Bytes(delta), Bytes(expectedDelta));

    ServerWorld reader;
    auto& copy = reader.world.CreateObject("copy").Add<MixedKinds>();
    // Skips the 0x7F put in front, which is not part of the state.
    net::NetworkReader fullInput(full.Data().subspan(1));
    ASSERT_TRUE(copy.ReadFullState(fullInput));
    EXPECT_TRUE(fullInput.AtEnd());
    EXPECT_EQ(copy.name.Get(), longName);
    EXPECT_EQ(copy.offset.Get(), -32768);
    EXPECT_EQ(copy.token.Get(), ~std::uint64_t{0});
    // Applied on top of the full state just read, so variables outside the mask must keep those
    // values.
    net::NetworkReader deltaInput(delta.Data());
    ASSERT_TRUE(copy.ReadDelta(deltaInput));
    EXPECT_EQ(copy.spot.Get(), (engine::Vec3{-1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(copy.token.Get(), 1u);
    EXPECT_EQ(copy.score.Get(), -5'000'000'000) << "untouched by the delta";
}
