#include "net/transport/EnetTransport.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace {

using net::Channel;
using net::TransportEvent;
using net::TransportEventType;

// Real sockets need real time: poll both ends until the wanted event shows or a generous
// deadline passes (the deadline only bounds a failing test).
struct Loopback {
    net::EnetTransport server;
    net::EnetTransport client;
    std::vector<TransportEvent> serverEvents;
    std::vector<TransportEvent> clientEvents;

    // The condition is tested ahead of the deadline and the polls: if it already holds, no socket
    // is touched, and if the last poll met it, it still beats an expired deadline. Events pile up
    // in the two lists across calls, so a caller that counts messages has to clear the lists
    // first.
    bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            for (auto& event : server.Poll()) serverEvents.push_back(std::move(event));
            for (auto& event : client.Poll()) clientEvents.push_back(std::move(event));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));  // pacing, not waiting
        }
        return true;
    }

    // Searches the whole list gathered so far, so an old event keeps matching until the list is
    // cleared.
    static bool Has(const std::vector<TransportEvent>& events, TransportEventType type) {
        return std::any_of(events.begin(), events.end(), [type](const auto& event) { return event.type == type; });
    }
};

// A braced list of std::byte takes no plain ints, hence the cast per value. It keeps the low eight
// bits, enough for the 0 to 99 sent below.
std::vector<std::byte> Bytes(std::initializer_list<int> values) {
    std::vector<std::byte> bytes;
    for (int value : values) bytes.push_back(static_cast<std::byte>(value));
    return bytes;
}

TEST(EnetTransport, LoopbackConnectionCarriesBothChannels) {
    Loopback loop;
    ASSERT_TRUE(loop.server.ServerStart(0));
    ASSERT_NE(loop.server.ServerPort(), 0);
    ASSERT_TRUE(loop.client.ClientConnect("127.0.0.1", loop.server.ServerPort()));
    ASSERT_TRUE(loop.PumpUntil([&] {
        return Loopback::Has(loop.serverEvents, TransportEventType::Connected) &&
               Loopback::Has(loop.clientEvents, TransportEventType::Connected);
    }));
    // The wait above guarantees a server event, and a connection's first event is Connected, so
    // the front entry holds the id that the server-side calls need.
    const auto connection = loop.serverEvents.front().connectionId;
    EXPECT_EQ(loop.server.ServerAddress(connection), "127.0.0.1");

    for (int i = 0; i < 100; ++i) loop.client.ClientSend(Channel::Reliable, Bytes({i}));
    loop.server.ServerSend(connection, Channel::Unreliable, Bytes({9, 9}));
    // No poll has run since the sends, so clearing here drops the Connected events but no message,
    // and the wait below can count to exactly 100.
    loop.serverEvents.clear();
    loop.clientEvents.clear();
    ASSERT_TRUE(loop.PumpUntil([&] { return loop.serverEvents.size() == 100 && !loop.clientEvents.empty(); }));
    // Entry i must hold byte i, which checks the order of the reliable channel as well as its
    // completeness.
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(loop.serverEvents[static_cast<std::size_t>(i)].data, Bytes({i}));
        EXPECT_EQ(loop.serverEvents[static_cast<std::size_t>(i)].channel, Channel::Reliable);
    }
    EXPECT_EQ(loop.clientEvents[0].channel, Channel::Unreliable);
    EXPECT_EQ(loop.clientEvents[0].data, Bytes({9, 9}));

    loop.client.ClientDisconnect();
    ASSERT_TRUE(loop.PumpUntil([&] { return Loopback::Has(loop.serverEvents, TransportEventType::Disconnected); }));
    EXPECT_TRUE(Loopback::Has(loop.clientEvents, TransportEventType::Disconnected));
}

// PumpUntil would keep both ends polled, so this test runs its own loop that can leave the client
// out.
TEST(EnetTransport, SilentPeerIsDroppedAfterTheTimeout) {
    net::EnetTransport server;
    net::EnetTransport client;
    // Set on the server alone, the end that has to notice the silence; 300 ms fits many times into
    // the 10 s limit.
    server.SetTimeoutMs(300);
    ASSERT_TRUE(server.ServerStart(0));
    ASSERT_TRUE(client.ClientConnect("127.0.0.1", server.ServerPort()));
    bool isConnected = false;
    bool isDropped = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!isDropped && std::chrono::steady_clock::now() < deadline) {
        for (const auto& event : server.Poll()) {
            // The flags are or-ed so that a later poll without such an event can't reset them.
            isConnected |= event.type == TransportEventType::Connected;
            isDropped |= event.type == TransportEventType::Disconnected;
        }
        // The client goes silent once it is in: it stops polling, so it stops answering.
        if (!isConnected) (void)client.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(isConnected);
    EXPECT_TRUE(isDropped);
}

TEST(EnetTransport, ConnectingToAClosedPortEndsInErrorAndDisconnect) {
    // The probe takes a free port and gives it back when the inner scope destroys it, which leaves
    // a port number with no listener behind it.
    std::uint16_t closedPort = 0;
    {
        net::EnetTransport probe;
        ASSERT_TRUE(probe.ServerStart(0));
        closedPort = probe.ServerPort();
    }
    net::EnetTransport client;
    client.SetTimeoutMs(300);
    // True here says that the attempt has begun; its failure comes later, as events from Poll.
    ASSERT_TRUE(client.ClientConnect("127.0.0.1", closedPort));
    std::vector<TransportEvent> events;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (events.size() < 2 && std::chrono::steady_clock::now() < deadline) {
        for (auto& event : client.Poll()) events.push_back(std::move(event));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // An ASSERT, because the next two lines index the list. Error has to come before Disconnected.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, TransportEventType::Error);
    EXPECT_EQ(events[1].type, TransportEventType::Disconnected);
}

TEST(EnetTransport, BacklogCountsWhatThePeerHasNotAcknowledged) {
    Loopback loop;
    ASSERT_TRUE(loop.server.ServerStart(0));
    ASSERT_TRUE(loop.client.ClientConnect("127.0.0.1", loop.server.ServerPort()));
    ASSERT_TRUE(loop.PumpUntil([&] {
        return Loopback::Has(loop.serverEvents, TransportEventType::Connected) && loop.client.ClientConnected();
    }));
    const auto connection = loop.serverEvents.front().connectionId;
    // Starts from an empty backlog, so that the exact sums below contain nothing but the test's
    // own blocks.
    ASSERT_TRUE(loop.PumpUntil([&] { return loop.server.ServerBacklogBytes(connection) == 0; }));

    // The client stops reading: nothing is acknowledged, whether still queued or on the wire.
    const std::vector<std::byte> block(1000, std::byte{7});
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(loop.server.ServerSend(connection, Channel::Reliable, block));
    // These polls let the server put part of the queue on the wire. The total must stay at 100,000
    // bytes, because a packet leaves the backlog when it is acknowledged, not when it is sent.
    for (int i = 0; i < 5; ++i) (void)loop.server.Poll();
    EXPECT_EQ(loop.server.ServerBacklogBytes(connection), 100u * 1000u);
    const std::vector<std::byte> large(5000, std::byte{8});
    ASSERT_TRUE(loop.server.ServerSend(connection, Channel::Reliable, large));
    EXPECT_EQ(loop.server.ServerBacklogBytes(connection), 100u * 1000u + 5000u) << "fragments add up to the packet";

    // Drops the Connected event, so the count below is 100 blocks plus the large packet, which
    // arrives reassembled as one event: 101.
    loop.clientEvents.clear();
    EXPECT_TRUE(loop.PumpUntil([&] { return loop.server.ServerBacklogBytes(connection) == 0; }));
    EXPECT_EQ(loop.clientEvents.size(), 101u);
    // An id with no connection behind it reports an empty backlog.
    EXPECT_EQ(loop.server.ServerBacklogBytes(connection + 1), 0u);
}

TEST(EnetTransport, DroppedPeerFreesItsSlotWithoutWaitingForIt) {
    // Room for one connection, so the newcomer can get in only after the silent peer's slot is
    // free.
    net::EnetTransport server(1);
    net::EnetTransport silent;
    net::EnetTransport newcomer;
    ASSERT_TRUE(server.ServerStart(0));
    ASSERT_TRUE(silent.ClientConnect("127.0.0.1", server.ServerPort()));
    // Zero serves as "none yet" in the loop below, and the ASSERT after it relies on real ids
    // being nonzero.
    net::TransportConnectionId connection = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (connection == 0 && std::chrono::steady_clock::now() < deadline) {
        for (const auto& event : server.Poll()) connection = event.connectionId;
        (void)silent.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_NE(connection, 0u);
    // The silent peer never answers again, so a polite close would hold the slot until its
    // 30 s time-out.
    server.ServerDrop(connection);
    ASSERT_TRUE(newcomer.ClientConnect("127.0.0.1", server.ServerPort()));
    std::vector<TransportEvent> events;
    // Five seconds is well under the 30 s time-out, so a slot that was merely waiting to expire
    // would fail the test.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!newcomer.ClientConnected() && std::chrono::steady_clock::now() < limit) {
        for (auto& event : server.Poll()) events.push_back(std::move(event));
        (void)newcomer.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(newcomer.ClientConnected());
    ASSERT_FALSE(events.empty());
    // The drop itself must be reported, with the old id, ahead of the newcomer's Connected.
    EXPECT_EQ(events.front().type, TransportEventType::Disconnected);
    EXPECT_EQ(events.front().connectionId, connection);
}

// The first server stays alive to the end of the test and so still holds the port when the second
// asks for it.
TEST(EnetTransport, TakenPortIsRefused) {
    net::EnetTransport first;
    net::EnetTransport second;
    ASSERT_TRUE(first.ServerStart(0));
    EXPECT_FALSE(second.ServerStart(first.ServerPort()));
}

}  // namespace
