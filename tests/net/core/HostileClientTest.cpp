/*
 * Checks that a server keeps serving its ordinary clients while another peer floods it, stops
 * reading or never authenticates. NetworkFixture runs the server and the ordinary clients, called
 * witnesses here; RawClient joins the same in-memory network but sends hand-written messages and
 * reads only on request. Everything advances through fixture steps, so the tests reason in
 * messages per frame. Results are read from the server's connection list, the bytes queued for a
 * peer and the captured log, where repeated warnings are folded into summaries that Tally adds up.
 */
#include "engine/log/Log.hpp"

#include "net/core/Messages.hpp"
#include "net/core/NetworkAuthenticator.hpp"
#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkConnection.hpp"
#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkServer.hpp"
#include "net/transport/MemoryTransport.hpp"

#include "tests/net/core/TestComponents.hpp"
#include "tests/support/NetworkFixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

using testsupport::NetworkFixture;

namespace {

// Tells the raw client's connections apart from the fixture's own. Some log expectations below
// spell the value out, so they must change with it.
constexpr const char* AttackerAddress = "10.6.6.6";
constexpr const char* CrateTemplate = "Crate";
constexpr int CrateCount = 40;

// The fixture runs this for its worlds: the server instantiates the template and the clients build
// their copies from it, so both need the same registrations.
void RegisterCrates(engine::World& world) {
    net::NetworkContext::Of(world).wireTypes.Register<nettest::Mode>("Mode");
    net::RegisterNetworkTemplate(world, CrateTemplate, [](engine::Object& object) {
        object.Add<net::NetworkIdentity>();
        object.Add<nettest::Record13>();
    });
}

// Spawned without an owner. The server's world owns the objects; the returned pointers are only
// for reading and changing state.
std::vector<nettest::Record13*> SpawnCrates(NetworkFixture& fixture) {
    net::NetworkServer& server = net::NetworkContext::Of(fixture.Server()).Server();
    std::vector<nettest::Record13*> crates;
    for (int i = 0; i < CrateCount; ++i) {
        engine::Object* object = fixture.Server().Instantiate(CrateTemplate);
        server.Spawn(*object);
        crates.push_back(object->Get<nettest::Record13>());
    }
    return crates;
}

/// Lets every connection in but those from the attacker's address, which stay unauthenticated.
class HoldingAuthenticator final : public net::NetworkAuthenticator {
public:
    void OnServerAuthenticate(net::NetworkConnection& connection) override {
        // A held connection is neither accepted nor rejected, so it stays open and the tests can
        // watch what the server does with it.
        if (connection.Address() != AttackerAddress) ServerAccept(connection);
    }
    void OnClientAuthenticate() override { ClientAccept(); }
};

// Call this before anyone connects, or those connections are not judged by this authenticator.
void HoldAttackers(NetworkFixture& fixture) {
    net::NetworkManager& manager = fixture.ServerManager();
    manager.authenticator = &manager.GetObject().Add<HoldingAuthenticator>();
}

/// Writes the wire by hand and reads only when told to: the attacker.
class RawClient {
public:
    explicit RawClient(net::MemoryNetwork& network) : transport(network, {.address = AttackerAddress}) {}

    bool Connect() {
        // Cleared so that a later close can be noticed again. isConnected turns true only once
        // Read takes the Connected event, so a true result here means no more than that the
        // attempt began.
        isClosed = false;
        return transport.ClientConnect("memory", NetworkFixture::Port);
    }

    /// Takes what arrived; returns how many messages of the given id came.
    int Read(std::uint16_t countedId = 0) {
        int counted = 0;
        // Events are taken in order, so a connect and a disconnect in the same poll leave the
        // client marked closed.
        for (const net::TransportEvent& event : transport.Poll()) {
            if (event.type == net::TransportEventType::Connected) isConnected = true;
            if (event.type == net::TransportEventType::Disconnected) {
                isConnected = false;
                isClosed = true;
            }
            if (event.type != net::TransportEventType::Data) continue;
            net::NetworkReader reader(event.data);
            // A message begins with its id; the rest is left unread, as only the count matters.
            // Callers that want just the connection events ignore the result.
            if (reader.ReadVarUInt() == countedId) ++counted;
        }
        return counted;
    }

    template <class Message>
    void Send(const Message& message, int times = 1) {
        net::NetworkWriter writer;
        // A failed ASSERT leaves only this function, so the calling test would carry on without
        // the message being sent.
        ASSERT_TRUE(net::WriteMessage(writer, message));
        // The message is written once and the same bytes are sent each time, which keeps large
        // floods cheap.
        for (int i = 0; i < times; ++i) transport.ClientSend(net::Channel::Reliable, writer.Data());
    }

    net::MemoryTransport transport;
    bool isConnected = false;
    bool isClosed = false;
};

net::NetworkServer& ServerOf(NetworkFixture& fixture) { return net::NetworkContext::Of(fixture.Server()).Server(); }

// The pointers belong to the server, so ask again after stepping rather than keep the list.
std::vector<net::NetworkConnection*> FromAttacker(net::NetworkServer& server) {
    std::vector<net::NetworkConnection*> found;
    for (net::NetworkConnection* connection : server.Connections()) {
        if (connection->Address() == AttackerAddress) found.push_back(connection);
    }
    return found;
}

net::NetworkConnection* ConnectAttacker(NetworkFixture& fixture, RawClient& attacker) {
    EXPECT_TRUE(attacker.Connect());
    // Waits until both ends agree. Read has to run inside the loop, because isConnected changes
    // only when events are taken.
    EXPECT_TRUE(fixture.StepUntil([&] {
        attacker.Read();
        return attacker.isConnected && !FromAttacker(ServerOf(fixture)).empty();
    }));
    const auto connections = FromAttacker(ServerOf(fixture));
    // Null after a failed wait; callers assert on it before going on.
    return connections.empty() ? nullptr : connections.front();
}

// Bytes the server has queued for this peer that the peer has not yet read.
std::size_t BacklogOf(NetworkFixture& fixture, const net::NetworkConnection& connection) {
    return ServerOf(fixture).GetTransport()->ServerBacklogBytes(connection.TransportId());
}

/// Every warning of one kind, whether written in full (`line`) or counted in a summary (`kind`).
std::uint64_t Tally(const engine::log::CaptureSink& sink, std::string_view line, std::string_view kind) {
    // A summary starts with its count, so "250 more like this in 1 s: repeated ready source=" adds
    // 250. It is tested first, so that a summary is not also counted as a single line.
    const std::string summary = " more like this in 1 s: " + std::string(kind) + " source=";
    std::uint64_t total = 0;
    for (const auto& written : sink.Lines()) {
        if (written.text.find(summary) != std::string::npos) {
            total += std::stoull(written.text);
        } else if (written.text.find(line) != std::string::npos) {
            ++total;
        }
    }
    return total;
}

// A local player shows that the client still takes part in the game, beyond merely holding an open
// connection.
void ExpectWitnessesConnected(NetworkFixture& fixture) {
    for (std::size_t client = 0; client < fixture.ClientCount(); ++client) {
        SCOPED_TRACE(client);
        EXPECT_TRUE(fixture.ClientManager(client).Client().IsConnected());
        EXPECT_NE(fixture.ClientManager(client).Client().LocalPlayer(), nullptr);
    }
}

TEST(HostileClients, ReadyFloodSendsTheObjectsOnceAndLeavesEveryoneConnected) {
    engine::log::CaptureSink sink;
    NetworkFixture fixture(3, RegisterCrates);
    ASSERT_TRUE(fixture.ConnectAll());
    SpawnCrates(fixture);
    RawClient attacker(fixture.Network());
    net::NetworkConnection* connection = ConnectAttacker(fixture, attacker);
    ASSERT_NE(connection, nullptr);

    // The first Ready is genuine and brings one spawn of every crate.
    attacker.Send(net::ReadyMessage{});
    fixture.Step(2);
    // From here on the raw client never reads, so the backlog can only grow and this size serves
    // as the yardstick.
    const std::size_t oneCopy = BacklogOf(fixture, *connection);
    // At 20 bytes a crate, 40 crates make at least 800 bytes, enough for a second copy to stand
    // out.
    ASSERT_GT(oneCopy, std::size_t{CrateCount} * 20) << "the attacker holds one spawn of every object, unread";

    // 10,000 Ready a second, as fast as the receive budget takes them.
    for (int frame = 0; frame < 50; ++frame) {
        attacker.Send(net::ReadyMessage{}, 200);
        fixture.Step();
    }
    // Leaves time for waiting messages to be handled and for the last summary to be written.
    fixture.Step(60);
    // A second spawn of everything would double the backlog; the extra half leaves room for
    // ordinary traffic.
    EXPECT_LE(BacklogOf(fixture, *connection), oneCopy + oneCopy / 2);
    EXPECT_EQ(FromAttacker(ServerOf(fixture)).size(), 1u) << "a repeated Ready is ignored, not punished";
    ExpectWitnessesConnected(fixture);
    // 50 frames of 200 messages. The first Ready is not a repeat and is not counted.
    EXPECT_EQ(Tally(sink, "ignored repeated Ready from connection=", "repeated ready"), 10000u);
    EXPECT_LE(sink.Count("ignored repeated Ready from connection="), 3) << "repeats are summarised once a second";
}

TEST(HostileClients, PeerThatStopsReadingIsDroppedPastItsBacklog) {
    engine::log::CaptureSink sink;
    NetworkFixture fixture(2, RegisterCrates);
    ASSERT_TRUE(fixture.ConnectAll());
    // Equals the 32768 that the log check below expects.
    constexpr std::size_t Limit = 32 * 1024;
    ServerOf(fixture).SetLimits({.maxBacklogBytes = Limit});
    const std::vector<nettest::Record13*> crates = SpawnCrates(fixture);
    RawClient attacker(fixture.Network());
    net::NetworkConnection* connection = ConnectAttacker(fixture, attacker);
    ASSERT_NE(connection, nullptr);
    attacker.Send(net::ReadyMessage{});

    std::size_t mostQueued = 0;
    int frame = 0;
    // Asking for the connection first means its pointer is used only while the server still lists
    // it. The frame cap ends the loop if the peer is never dropped.
    for (; frame < 1000 && !FromAttacker(ServerOf(fixture)).empty(); ++frame) {
        mostQueued = std::max(mostQueued, BacklogOf(fixture, *connection));
        // A new value every frame gives the server state to send for each crate, which fills the
        // unread queue.
        for (nettest::Record13* crate : crates) crate->matchKills = frame;
        fixture.Step();
    }
    EXPECT_TRUE(FromAttacker(ServerOf(fixture)).empty()) << "the peer that never reads is dropped";
    EXPECT_LE(mostQueued, Limit + 8 * 1024) << "at most one frame's sends past the limit";
    EXPECT_EQ(sink.Count("over the limit of 32768"), 1);
    EXPECT_TRUE(sink.Contains("address=10.6.6.6"));

    // The loop never wrote a negative value, so a client that shows -5 received it after the drop.
    for (nettest::Record13* crate : crates) crate->matchKills = -5;
    fixture.Step(3);
    ExpectWitnessesConnected(fixture);
    const std::uint32_t netId = crates.front()->GetObject().Get<net::NetworkIdentity>()->NetId();
    const net::NetworkIdentity* copy = fixture.ClientManager(1).Client().FindIdentity(netId);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetObject().Get<nettest::Record13>()->matchKills.Get(), -5) << "the others still get the state";
}

TEST(HostileClients, BurstPastTheBudgetIsHandledInLaterFramesInOrder) {
    NetworkFixture fixture(1, RegisterCrates);
    ASSERT_TRUE(fixture.ConnectAll());
    // The 120 commands below then take three frames: 50, 50 and the remaining 20.
    ServerOf(fixture).SetLimits({.messagesPerFrame = 50});
    nettest::Record13* original = SpawnCrates(fixture).front();
    fixture.Step(2);
    const std::uint32_t netId = original->GetObject().Get<net::NetworkIdentity>()->NetId();
    net::NetworkIdentity* copy = fixture.ClientManager(0).Client().FindIdentity(netId);
    ASSERT_NE(copy, nullptr);

    // All are sent before the next step. Each one stores its value in matchKills, so after 100
    // commands the value is 100 only if none was lost or reordered.
    for (int value = 1; value <= 120; ++value) copy->GetObject().Get<nettest::Record13>()->CmdAnyone(value);
    for (const std::size_t expected : {50u, 100u, 120u}) {
        fixture.Step();
        EXPECT_EQ(original->senders.size(), expected);
        EXPECT_EQ(original->matchKills.Get(), static_cast<std::int32_t>(expected)) << "handled in the order sent";
    }
}

TEST(HostileClients, PingFloodIsHeldToItsBudgetAndTheOthersKeepTheirRoundTrip) {
    engine::log::CaptureSink sink;
    constexpr double OneWaySeconds = 0.02;
    NetworkFixture fixture(1, {}, OneWaySeconds);
    ASSERT_TRUE(fixture.ConnectAll());
    net::NetworkClient& witness = fixture.ClientManager(0).Client();
    // Frequent pings give the witness fresh round-trip samples during the short flood.
    witness.SetPingInterval(0.1);
    // With 80 pings arriving and 50 handled, about 30 more wait after each frame, so 500 is passed
    // after some 17 frames, well inside the 40 allowed below.
    ServerOf(fixture).SetLimits({.messagesPerFrame = 50, .maxWaitingMessages = 500});
    RawClient attacker(fixture.Network());
    ASSERT_NE(ConnectAttacker(fixture, attacker), nullptr);

    const auto pong = static_cast<std::uint16_t>(net::MessageId::Pong);
    int answered = 0;
    int mostInOneFrame = 0;
    double worstRoundTrip = 0.0;
    int frame = 0;
    for (; frame < 200 && !attacker.isClosed; ++frame) {
        attacker.Send(net::PingMessage{fixture.Now()}, 80);
        fixture.Step();
        // Reading every frame keeps the pongs countable per frame and is also how the client
        // learns that it was dropped.
        const int pongs = attacker.Read(pong);
        answered += pongs;
        mostInOneFrame = std::max(mostInOneFrame, pongs);
        worstRoundTrip = std::max(worstRoundTrip, witness.RoundTripSeconds());
    }
    // Exactly 50 also shows that the budget is used in full.
    EXPECT_EQ(mostInOneFrame, 50) << "the server answers one connection's budget a frame, no more";
    EXPECT_TRUE(attacker.isClosed) << "a peer whose waiting messages pass the limit is dropped";
    EXPECT_LT(frame, 40);
    EXPECT_TRUE(sink.Contains("more than 500 messages waiting"));
    EXPECT_GT(answered, 0);

    fixture.Step(20);
    worstRoundTrip = std::max(worstRoundTrip, witness.RoundTripSeconds());
    EXPECT_GT(witness.RoundTripSeconds(), 0.0);
    // Two trips of 0.02 s plus 0.05 s of slack give a limit of 0.09 s.
    EXPECT_LE(worstRoundTrip, 2 * OneWaySeconds + 0.05);
    ExpectWitnessesConnected(fixture);
}

TEST(HostileClients, NothingButTheHandshakeIsAnsweredBeforeAuthentication) {
    engine::log::CaptureSink sink;
    NetworkFixture fixture(1, RegisterCrates);
    HoldAttackers(fixture);
    ASSERT_TRUE(fixture.ConnectAll());
    // Gives a Ready something to send, so an empty backlog means something.
    SpawnCrates(fixture);
    RawClient attacker(fixture.Network());
    net::NetworkConnection* connection = ConnectAttacker(fixture, attacker);
    ASSERT_NE(connection, nullptr);

    int answers = 0;
    for (int frame = 0; frame < 100; ++frame) {
        attacker.Send(net::PingMessage{fixture.Now()}, 100);
        attacker.Send(net::ReadyMessage{});
        fixture.Step();
        answers += attacker.Read(static_cast<std::uint16_t>(net::MessageId::Pong));
    }
    // Nothing is read during these frames, so a late answer would show up in the backlog checked
    // next.
    fixture.Step(60);
    EXPECT_EQ(answers, 0);
    EXPECT_EQ(BacklogOf(fixture, *connection), 0u) << "no pong, no spawn";
    EXPECT_FALSE(connection->isReady);
    // 100 frames of 100 pings and one Ready each.
    EXPECT_EQ(Tally(sink, ": not authenticated", "not authenticated"), 10100u);
    EXPECT_LE(sink.Count(": not authenticated"), 6) << "one line and one summary a second";
}

TEST(HostileClients, UnauthenticatedFloodFromOneAddressLeavesRoomForANewcomer) {
    engine::log::CaptureSink sink;
    NetworkFixture fixture(1);
    constexpr std::size_t Slots = 8;
    // Replaced before the server starts, so the few slots apply from the first connection.
    fixture.ServerManager().SetTransport(
        std::make_unique<net::MemoryTransport>(fixture.Network(), net::MemoryTransportDef{.maxConnections = Slots}));
    HoldAttackers(fixture);
    ASSERT_TRUE(fixture.ServerManager().StartServer());
    ServerOf(fixture).SetLimits({.maxUnauthenticatedPerAddress = 3});

    // Twice as many sockets as slots, each reconnecting as soon as it is closed or refused.
    std::vector<std::unique_ptr<RawClient>> attackers;
    // 16 sockets compete for 8 slots.
    for (std::size_t i = 0; i < 2 * Slots; ++i) {
        attackers.push_back(std::make_unique<RawClient>(fixture.Network()));
        ASSERT_TRUE(attackers.back()->Connect());
    }
    const auto reconnect = [&] {
        for (auto& attacker : attackers) {
            // Read comes first because only it notices a close. The result of Connect is ignored,
            // since refusals are expected and the next frame tries again.
            attacker->Read();
            if (attacker->isClosed) (void)attacker->Connect();
        }
    };
    for (int frame = 0; frame < 100; ++frame) {
        reconnect();
        fixture.Step();
    }
    // The per-address limit leaves 5 of the 8 slots free for others.
    EXPECT_EQ(FromAttacker(ServerOf(fixture)).size(), 3u);

    // Refused sockets come back every frame and compete for the free slots; the newcomer asks
    // between two of their waves.
    ASSERT_TRUE(fixture.ClientManager(0).StartClient("memory"));
    // The flood goes on while the newcomer joins. A local player means it got all the way in, not
    // just a slot.
    EXPECT_TRUE(fixture.StepUntil(
        [&] {
            reconnect();
            return fixture.ClientManager(0).Client().LocalPlayer() != nullptr;
        },
        50));
    EXPECT_LE(FromAttacker(ServerOf(fixture)).size(), 3u);
    EXPECT_GT(Tally(sink, "refused connection address=10.6.6.6", "too many unauthenticated"), 100u);
    EXPECT_LE(sink.Count("refused connection address=10.6.6.6"), 4) << "summarised once a second";
}

}  // namespace
