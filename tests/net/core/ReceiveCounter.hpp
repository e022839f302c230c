/*
 * Wraps a transport in a decorator that forwards its calls and tallies incoming client data by
 * channel during Poll, so that a test can assert how many messages a step took.
 * CountClientReceives installs the decorator through the fixture's client manager and hands back a
 * non-owning reference. Setup traffic is tallied too, so a test clears the counts before the steps
 * it measures.
 */
#pragma once

#include "net/transport/Transport.hpp"

#include <memory>

namespace nettest {

/// Passes everything to a real transport and counts the messages its client side receives.
class ReceiveCounter final : public net::Transport {
public:
    explicit ReceiveCounter(std::unique_ptr<net::Transport> wrapped) : inner(std::move(wrapped)) {}

    int reliable = 0;
    int unreliable = 0;
    void Clear() { reliable = unreliable = 0; }

    bool ServerStart(std::uint16_t port) override { return inner->ServerStart(port); }
    void ServerStop() override { inner->ServerStop(); }
    bool ServerActive() const override { return inner->ServerActive(); }
    std::uint16_t ServerPort() const override { return inner->ServerPort(); }
    bool ServerSend(net::TransportConnectionId connection, net::Channel channel, std::span<const std::byte> data) override {
        return inner->ServerSend(connection, channel, data);
    }
    void ServerDisconnect(net::TransportConnectionId connection) override { inner->ServerDisconnect(connection); }
    std::string ServerAddress(net::TransportConnectionId connection) const override { return inner->ServerAddress(connection); }
    bool ClientConnect(std::string_view host, std::uint16_t port) override { return inner->ClientConnect(host, port); }
    void ClientDisconnect() override { inner->ClientDisconnect(); }
    bool ClientConnected() const override { return inner->ClientConnected(); }
    bool ClientSend(net::Channel channel, std::span<const std::byte> data) override { return inner->ClientSend(channel, data); }
    // Returns the same events it inspected, so the caller sees what the inner transport delivered.
    // Server-side events and events of another type are passed over; a poll with two reliable
    // client messages adds 2 to `reliable`.
    std::vector<net::TransportEvent> Poll() override {
        auto events = inner->Poll();
        for (const auto& event : events) {
            if (event.side != net::TransportSide::Client || event.type != net::TransportEventType::Data) continue;
            ++(event.channel == net::Channel::Reliable ? reliable : unreliable);
        }
        return events;
    }

private:
    std::unique_ptr<net::Transport> inner;
};

/// Puts a counter in front of the client's transport of a fixture; returns it.
template <class Fixture>
ReceiveCounter& CountClientReceives(Fixture& fixture, std::size_t client) {
    // Set by the callback below, so WrapTransport has to run it before returning, or the
    // dereference at the end would hit null.
    ReceiveCounter* counter = nullptr;
    fixture.ClientManager(client).WrapTransport([&counter](std::unique_ptr<net::Transport> inner) {
        auto counting = std::make_unique<ReceiveCounter>(std::move(inner));
        // Taken before the return gives ownership away; moving a unique_ptr leaves the object at
        // the same address.
        counter = counting.get();
        return counting;
    });
    return *counter;
}

}  // namespace nettest
