/*
 * Runs the encrypted transport over real ENet sockets on the loopback interface, from handshake to
 * teardown. A test starts a server on port 0, connects to the port it reports, and keeps polling
 * every live side, since the events checked come only from Poll. Events from both sides go into
 * one growing list, so the counts cover a whole test and not just its latest step.
 */
#include "net/crypto/EncryptedTransport.hpp"

#include "engine/log/Log.hpp"
#include "net/transport/EnetTransport.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace {

using net::Channel;
using net::TransportEvent;
using net::TransportEventType;

// Real sockets need real time: poll until the wanted state or a generous deadline.
bool PumpUntil(const std::vector<net::Transport*>& transports, std::vector<TransportEvent>& events,
               const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The condition is tested before the deadline, so a state reached in the last round still
    // counts as success.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        for (net::Transport* transport : transports) {
            for (auto& event : transport->Poll()) events.push_back(std::move(event));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));  // pacing, not waiting
    }
    return true;
}

int Count(const std::vector<TransportEvent>& events, net::TransportSide side, TransportEventType type) {
    return static_cast<int>(std::count_if(events.begin(), events.end(), [&](const auto& event) {
        return event.side == side && event.type == type;
    }));
}

// Each call makes a new key pair, so no test can know the server's key beforehand.
net::EncryptedTransportDef ServerDef(double handshakeSeconds = 10.0) {
    return {.inner = std::make_unique<net::EnetTransport>(),
            .serverKeys = net::ServerKeyPair::Generate(),
            .handshakeTimeoutSeconds = handshakeSeconds};
}

// Accepts whatever key the server shows, because ServerDef generates it afresh.
net::EncryptedTransportDef ClientDef() {
    return {.inner = std::make_unique<net::EnetTransport>(),
            .validateServerKey = [](std::span<const std::byte>, std::string_view) { return true; }};
}

TEST(EncryptedEnet, HandshakeAndSealedRoundTripOverUdp) {
    net::EncryptedTransport server(ServerDef());
    net::EncryptedTransport client(ClientDef());
    ASSERT_TRUE(server.ServerStart(0));
    ASSERT_TRUE(client.ClientConnect("127.0.0.1", server.ServerPort()));
    std::vector<TransportEvent> events;
    ASSERT_TRUE(PumpUntil({&server, &client}, events, [&] {
        // Both sides must be finished: each learns of the completed handshake in its own Poll.
        return Count(events, net::TransportSide::Server, TransportEventType::Connected) == 1 && client.ClientConnected();
    }));
    const std::vector<std::byte> ping{std::byte{1}, std::byte{2}};
    ASSERT_TRUE(client.ClientSend(Channel::Reliable, ping));
    ASSERT_TRUE(PumpUntil({&server, &client}, events, [&] {
        return Count(events, net::TransportSide::Server, TransportEventType::Data) == 1;
    }));
    ASSERT_TRUE(server.ServerSend(events.back().connectionId, Channel::Unreliable, ping));
    ASSERT_TRUE(PumpUntil({&server, &client}, events, [&] {
        return Count(events, net::TransportSide::Client, TransportEventType::Data) == 1;
    }));
    // The client is polled last in a round, so after the round that brought its Data the newest
    // event is the client's.
    EXPECT_EQ(events.back().data, ping);
}

TEST(EncryptedEnet, PeerThatNeverStartsTheHandshakeIsDropped) {
    engine::log::CaptureSink sink;
    net::EncryptedTransport server(ServerDef(0.3));
    // A plain ENet peer connects at the socket level but never sends a hello, so the 0.3 s
    // handshake limit has to end it, well inside the 10 s of PumpUntil.
    net::EnetTransport silent;
    ASSERT_TRUE(server.ServerStart(0));
    ASSERT_TRUE(silent.ClientConnect("127.0.0.1", server.ServerPort()));
    std::vector<TransportEvent> events;
    ASSERT_TRUE(PumpUntil({&server, &silent}, events, [&] {
        return Count(events, net::TransportSide::Client, TransportEventType::Disconnected) == 1;
    }));
    EXPECT_TRUE(sink.Contains("handshake timed out"));
    // A peer is reported as Connected only after its handshake, so this one must leave no trace in
    // the server's events.
    EXPECT_EQ(Count(events, net::TransportSide::Server, TransportEventType::Connected), 0);
}

TEST(EncryptedEnet, SilentConnectedPeerIsDroppedByTheShortenedTimeout) {
    net::EncryptedTransport server(ServerDef());
    net::EncryptedTransport client(ClientDef());
    server.SetTimeoutMs(300);
    ASSERT_TRUE(server.ServerStart(0));
    ASSERT_TRUE(client.ClientConnect("127.0.0.1", server.ServerPort()));
    std::vector<TransportEvent> events;
    ASSERT_TRUE(PumpUntil({&server, &client}, events, [&] {
        return Count(events, net::TransportSide::Server, TransportEventType::Connected) == 1 && client.ClientConnected();
    }));
    // The client stops polling, so it stops answering.
    EXPECT_TRUE(PumpUntil({&server}, events, [&] {
        // The client object is still alive and has not disconnected, so this event has to come
        // from the server's 300 ms timeout.
        return Count(events, net::TransportSide::Server, TransportEventType::Disconnected) == 1;
    }));
}

}  // namespace
