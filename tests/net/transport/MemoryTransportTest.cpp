/*
 * Tests the in-process transport, whose ends meet in a shared MemoryNetwork instead of on sockets.
 * Connecting, sending and closing queue events at the other end, and Poll hands over those that
 * are due by the network's clock. That clock is a plain variable of the test, so latency is
 * checked by setting the time rather than by sleeping, and one Poll per step is enough to get an
 * exact event count. The network must outlive the transports built on it, which the declaration
 * order ensures.
 */
#include "net/transport/MemoryTransport.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using net::Channel;
using net::TransportEventType;

std::vector<std::byte> Bytes(std::initializer_list<int> values) {
    std::vector<std::byte> bytes;
    for (int value : values) bytes.push_back(static_cast<std::byte>(value));
    return bytes;
}

// The clock lambda captures this, so a pair must stay where it was built; a copy or a move would
// leave the network reading the old object's time. The members are destroyed in reverse order, so
// both transports go before the network they use.
struct MemoryPair {
    double now = 0.0;
    net::MemoryNetwork network{net::MemoryNetworkDef{.clock = [this] { return now; }}};
    net::MemoryTransport server{network};
    net::MemoryTransport client{network};

    // Takes the Connected event off both ends, so a test that calls this starts with empty queues.
    // An ASSERT that fails in here leaves this helper only, not the calling test.
    void Connect() {
        ASSERT_TRUE(server.ServerStart(0));
        ASSERT_TRUE(client.ClientConnect("localhost", server.ServerPort()));
        ASSERT_EQ(server.Poll().size(), 1u);
        ASSERT_EQ(client.Poll().size(), 1u);
    }
};

TEST(MemoryTransport, ConnectsSendsBothWaysAndDisconnects) {
    MemoryPair pair;
    ASSERT_TRUE(pair.server.ServerStart(7777));
    // Before a connection exists the send is refused through its return value, with no event for
    // it in the polls below.
    EXPECT_FALSE(pair.client.ClientSend(Channel::Reliable, Bytes({1})));
    ASSERT_TRUE(pair.client.ClientConnect("any", 7777));

    auto serverEvents = pair.server.Poll();
    ASSERT_EQ(serverEvents.size(), 1u);
    EXPECT_EQ(serverEvents[0].type, TransportEventType::Connected);
    const auto connection = serverEvents[0].connectionId;
    auto clientEvents = pair.client.Poll();
    ASSERT_EQ(clientEvents.size(), 1u);
    EXPECT_EQ(clientEvents[0].type, TransportEventType::Connected);

    EXPECT_TRUE(pair.client.ClientSend(Channel::Unreliable, Bytes({1, 2})));
    EXPECT_TRUE(pair.server.ServerSend(connection, Channel::Reliable, Bytes({3})));
    serverEvents = pair.server.Poll();
    ASSERT_EQ(serverEvents.size(), 1u);
    EXPECT_EQ(serverEvents[0].channel, Channel::Unreliable);
    EXPECT_EQ(serverEvents[0].data, Bytes({1, 2}));
    clientEvents = pair.client.Poll();
    ASSERT_EQ(clientEvents.size(), 1u);
    EXPECT_EQ(clientEvents[0].data, Bytes({3}));

    // The id stops working for sends at once, while both ends, including the one that closed,
    // learn of the end from their next Poll.
    pair.server.ServerDisconnect(connection);
    EXPECT_FALSE(pair.server.ServerSend(connection, Channel::Reliable, Bytes({4})));
    serverEvents = pair.server.Poll();
    ASSERT_EQ(serverEvents.size(), 1u);
    EXPECT_EQ(serverEvents[0].type, TransportEventType::Disconnected);
    clientEvents = pair.client.Poll();
    ASSERT_EQ(clientEvents.size(), 1u);
    EXPECT_EQ(clientEvents[0].type, TransportEventType::Disconnected);
    EXPECT_FALSE(pair.client.ClientConnected());
}

// ClientConnect returns true even with no listener on the port. The failure shows up in Poll as
// Error followed by Disconnected, the same pair as with the ENet transport.
TEST(MemoryTransport, ConnectingToANonListeningPortFails) {
    MemoryPair pair;
    ASSERT_TRUE(pair.client.ClientConnect("localhost", 4242));
    const auto events = pair.client.Poll();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, TransportEventType::Error);
    EXPECT_EQ(events[1].type, TransportEventType::Disconnected);
}

TEST(MemoryTransport, ConnectionIdsAreNeverReused) {
    MemoryPair pair;
    pair.Connect();
    pair.client.ClientDisconnect();
    (void)pair.client.Poll();
    auto events = pair.server.Poll();
    ASSERT_EQ(events.size(), 1u);
    // Taken from the Disconnected event, so it is the id of the connection that has just ended.
    // The same client object then connects again and must be given another one.
    const auto first = events[0].connectionId;
    ASSERT_TRUE(pair.client.ClientConnect("localhost", pair.server.ServerPort()));
    events = pair.server.Poll();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, TransportEventType::Connected);
    EXPECT_NE(events[0].connectionId, first);
}

TEST(MemoryTransport, LatencyHoldsPacketsUntilTheClockReachesThem) {
    MemoryPair pair;
    pair.Connect();
    // Set after Connect, whose polls run at time 0 and expect their events at once.
    pair.network.SetLatency(0.1);
    pair.client.ClientSend(Channel::Reliable, Bytes({1}));
    // The first message went out at 0 and is due at 0.1; this one goes out at 0.05 and is due at
    // 0.15. The poll at 0.1 must therefore return the first alone, which also shows that a message
    // counts as due at exactly its time.
    pair.now = 0.05;
    pair.client.ClientSend(Channel::Reliable, Bytes({2}));
    pair.now = 0.0999;
    EXPECT_TRUE(pair.server.Poll().empty());
    pair.now = 0.1;
    auto events = pair.server.Poll();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].data, Bytes({1}));
    pair.now = 0.2;
    events = pair.server.Poll();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].data, Bytes({2}));
}

TEST(MemoryTransport, LossDropsOnlyUnreliableMessages) {
    MemoryPair pair;
    pair.Connect();
    // A rate of 1.0 takes chance out of the test: the unreliable message is certain to be lost,
    // and the reliable one must arrive regardless.
    pair.network.SetLossRate(1.0);
    pair.client.ClientSend(Channel::Unreliable, Bytes({1}));
    pair.client.ClientSend(Channel::Reliable, Bytes({2}));
    const auto events = pair.server.Poll();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].data, Bytes({2}));
}

// The inner scope ends the server's life while the network and the client live on; the client must
// still find a Disconnected event waiting.
TEST(MemoryTransport, DestroyingTheServerDisconnectsItsClients) {
    double now = 0.0;
    net::MemoryNetwork network{net::MemoryNetworkDef{.clock = [&now] { return now; }}};
    net::MemoryTransport client{network};
    {
        net::MemoryTransport server{network};
        ASSERT_TRUE(server.ServerStart(0));
        ASSERT_TRUE(client.ClientConnect("localhost", server.ServerPort()));
        (void)server.Poll();
        (void)client.Poll();
        ASSERT_TRUE(client.ClientConnected());
    }
    const auto events = client.Poll();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, TransportEventType::Disconnected);
}

TEST(MemoryTransport, SlotsAddressesAndBacklogBehaveLikeASocket) {
    double now = 0.0;
    net::MemoryNetwork network{net::MemoryNetworkDef{.clock = [&now] { return now; }}};
    // A single slot, so the second client has to be refused while the first is connected.
    net::MemoryTransport server{network, {.maxConnections = 1}};
    net::MemoryTransport first{network, {.address = "10.0.0.1"}};
    net::MemoryTransport second{network};
    ASSERT_TRUE(server.ServerStart(0));
    ASSERT_TRUE(first.ClientConnect("any", server.ServerPort()));
    const auto accepted = server.Poll();
    ASSERT_EQ(accepted.size(), 1u);
    const auto connection = accepted[0].connectionId;
    EXPECT_EQ(server.ServerAddress(connection), "10.0.0.1");
    (void)first.Poll();

    ASSERT_TRUE(second.ClientConnect("any", server.ServerPort()));
    // The server hears nothing of the refused attempt; the client alone gets events for it.
    EXPECT_TRUE(server.Poll().empty());
    const auto refused = second.Poll();
    ASSERT_EQ(refused.size(), 2u) << "no free slot";
    EXPECT_EQ(refused[0].type, TransportEventType::Error);
    EXPECT_EQ(refused[1].type, TransportEventType::Disconnected);

    ASSERT_TRUE(server.ServerSend(connection, Channel::Reliable, Bytes({1, 2, 3})));
    // The backlog adds up both channels: three reliable bytes and one unreliable make 4. The
    // client's Poll brings it back to 0.
    ASSERT_TRUE(server.ServerSend(connection, Channel::Unreliable, Bytes({4})));
    EXPECT_EQ(server.ServerBacklogBytes(connection), 4u) << "sent and not yet read by the client";
    (void)first.Poll();
    EXPECT_EQ(server.ServerBacklogBytes(connection), 0u);
    EXPECT_EQ(server.ServerBacklogBytes(connection + 1), 0u);

    // The refused client tries again right after the drop. Disconnected must come before
    // Connected, so that a server handling events in order has released the old peer before it
    // meets the new one.
    server.ServerDrop(connection);
    ASSERT_TRUE(second.ClientConnect("any", server.ServerPort()));
    const auto events = server.Poll();
    ASSERT_EQ(events.size(), 2u) << "the dropped peer's slot is free at once";
    EXPECT_EQ(events[0].type, TransportEventType::Disconnected);
    EXPECT_EQ(events[1].type, TransportEventType::Connected);
    // Searching with rfind from position 0 is a prefix test. This client was given no address, so
    // it gets a generated one that starts with "memory-".
    EXPECT_EQ(server.ServerAddress(events[1].connectionId).rfind("memory-", 0), 0u);
}

}  // namespace
