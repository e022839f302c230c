/*
 * Checks how changed variables of server objects travel to a connected client: how many messages
 * they take, what happens to an entry without a target, and how often sends occur. RecordsFixture
 * connects one client, spawns records on the server and steps until they should have arrived;
 * tests then write to the server records, step, and compare the client copies and the receive
 * counts. One test works on the message encoding alone, without a connection.
 */
#include "engine/log/Log.hpp"
#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkServer.hpp"
#include "tests/net/core/ReceiveCounter.hpp"
#include "tests/net/core/TestComponents.hpp"
#include "tests/support/NetworkFixture.hpp"

#include <gtest/gtest.h>

#include <vector>

using nettest::Mode;
using nettest::Record13;
using testsupport::NetworkFixture;

namespace {

constexpr const char* RecordTemplate = "Record";

void RegisterRecordTemplate(engine::World& world) {
    net::NetworkContext::Of(world).wireTypes.Register<Mode>("Mode");
    net::RegisterNetworkTemplate(world, RecordTemplate, [](engine::Object& object) {
        object.Add<net::NetworkIdentity>();
        object.Add<Record13>();
    });
}

/// A connected client and `count` server-owned records that reached it.
struct RecordsFixture {
    // The counter goes in before the connection is made, so it also tallies connect and spawn
    // messages; tests that count clear it first. The two steps at the end carry the spawns to the
    // client.
    explicit RecordsFixture(int count) : fixture(1, RegisterRecordTemplate), counter(nettest::CountClientReceives(fixture, 0)) {
        EXPECT_TRUE(fixture.ConnectAll());
        for (int i = 0; i < count; ++i) {
            engine::Object* object = fixture.Server().Instantiate(RecordTemplate);
            net::NetworkContext::Of(fixture.Server()).Server().Spawn(*object);
            records.push_back(object->Get<Record13>());
        }
        fixture.Step(2);
    }

    // Pairs a server record with its client copy by net id, as the two worlds hold separate
    // objects. Gives null once the client has no object under that id.
    Record13* ClientCopy(std::size_t index) {
        const std::uint32_t netId = records[index]->NetId();
        net::NetworkIdentity* identity = net::NetworkContext::Of(fixture.Client(0)).Client().FindIdentity(netId);
        return identity ? identity->GetObject().Get<Record13>() : nullptr;
    }

    // Must stay declared before `counter`: members initialise in declaration order, and the
    // counter is created from the fixture.
    NetworkFixture fixture;
    nettest::ReceiveCounter& counter;
    std::vector<Record13*> records;
};

}  // namespace

TEST(StateSend, OneMessagePerSendCarriesEveryChangedObject) {
    RecordsFixture setup(4);
    for (std::size_t i = 0; i < 4; ++i) ASSERT_NE(setup.ClientCopy(i), nullptr);
    setup.counter.Clear();
    // The four records get 10, 11, 12 and 13, so an entry applied to the wrong object would show
    // up as a wrong value.
    for (std::size_t i = 0; i < 4; ++i) setup.records[i]->matchKills = static_cast<std::int32_t>(10 + i);
    setup.records[2]->currentMatchCenter = engine::Vec3{1.5f, -2.0f, 0.0f};
    setup.records[3]->partnerNetId = 70000u;  // a value long enough to need a wide VarUInt
    setup.fixture.Step();
    EXPECT_EQ(setup.counter.reliable, 1) << "every change of the send in one message";
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(setup.ClientCopy(i)->matchKills.Get(), static_cast<std::int32_t>(10 + i));
    EXPECT_EQ(setup.ClientCopy(2)->currentMatchCenter.Get(), (engine::Vec3{1.5f, -2.0f, 0.0f}));
    EXPECT_EQ(setup.ClientCopy(3)->partnerNetId.Get(), 70000u);

    setup.counter.Clear();
    setup.fixture.Step(3);
    EXPECT_EQ(setup.counter.reliable, 0) << "nothing changed, nothing sent";
}

TEST(StateSend, AnObjectGoneOnTheClientSkipsOnlyItsOwnEntry) {
    RecordsFixture setup(3);
    engine::log::CaptureSink sink;
    // Removes the middle record on the client alone; the server keeps it and goes on sending its
    // changes.
    setup.fixture.Client(0).Destroy(setup.ClientCopy(1)->GetObject());
    setup.fixture.Step();
    // The entry without a target lies among entries that must still apply. A reader that stopped
    // there, or skipped the wrong number of bytes, would leave another record's placement at 0.
    for (Record13* record : setup.records) record->matchPlacement = 5;
    setup.fixture.Step();
    EXPECT_EQ(setup.ClientCopy(0)->matchPlacement.Get(), 5);
    EXPECT_EQ(setup.ClientCopy(2)->matchPlacement.Get(), 5);
    EXPECT_EQ(sink.Count("dropped"), 0);
    EXPECT_EQ(sink.Count("unreadable"), 0);
}

TEST(StateSend, MessagesRoundTripAndRefuseCutEntries) {
    const std::byte first[] = {std::byte{0x01}, std::byte{0x06}};
    const std::byte second[300] = {};
    net::EntityStateMessage message;
    message.entries = {{7, 0, first}, {70000, 2, second}};
    net::NetworkWriter writer;
    ASSERT_TRUE(net::Write(writer, message));

    net::NetworkReader reader(writer.Data());
    net::EntityStateMessage decoded;
    ASSERT_TRUE(net::Read(reader, decoded));
    EXPECT_TRUE(reader.AtEnd());
    ASSERT_EQ(decoded.entries.size(), 2u);
    EXPECT_EQ(decoded.entries[1].netId, 70000u);
    EXPECT_EQ(decoded.entries[1].componentIndex, 2);
    EXPECT_EQ(decoded.entries[1].delta.size(), 300u);
    EXPECT_EQ(decoded.entries[0].delta[1], std::byte{0x06});

    constexpr std::size_t FirstEntryBytes = 5;  // net id, index, header, two bytes
    // The message carries no entry count: entries run to the end of the input. A cut after 5 bytes
    // is therefore a valid one-entry message, while cuts at 4 or 6 bytes end inside an entry and
    // must fail.
    for (std::size_t length = 1; length < writer.Size(); ++length) {
        SCOPED_TRACE(length);
        net::NetworkReader shortInput(writer.Data().first(length));
        net::EntityStateMessage partial;
        EXPECT_EQ(net::Read(shortInput, partial), length == FirstEntryBytes) << "only whole entries read";
        EXPECT_LE(shortInput.Position(), length);
    }
}

TEST(StateSend, TheSendRateHoldsOnFramesThatDoNotDivideIt) {
    RecordsFixture setup(1);
    setup.counter.Clear();
    // 120 frames of 1/60 s make 2 s, so 50 sends a second give 100. A timer that restarted from
    // zero at each send would fire on every second frame (33.3 ms) and reach just 60. The value
    // changes each frame, so no send is skipped for lack of changes.
    for (int frame = 0; frame < 120; ++frame) {
        setup.records[0]->matchKills = frame + 1;
        setup.fixture.Step(1, 1.0 / 60.0);
    }
    EXPECT_NEAR(setup.counter.reliable, 100, 1) << "50 sends a second on 60 frames a second, not every other frame";
    EXPECT_EQ(setup.ClientCopy(0)->matchKills.Get(), 120);
}
