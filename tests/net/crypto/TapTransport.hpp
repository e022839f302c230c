/*
 * Wraps a transport that it owns and forwards calls to it, with one detour: a client send is
 * copied, offered to an optional hook, recorded and then passed on. Inject goes straight to the
 * wrapped transport, so resent bytes neither reach the hook nor appear in the record. Traffic from
 * the server comes back through Poll as it is.
 */
#pragma once

#include "net/transport/Transport.hpp"

#include <functional>
#include <memory>

// Passes everything to a real transport and lets a test see, change or resend what the client
// side sends: the attacker on the wire.
class TapTransport final : public net::Transport {
public:
    explicit TapTransport(std::unique_ptr<net::Transport> wrapped) : inner(std::move(wrapped)) {}

    // May be left empty. The vector is the copy about to be sent, so the hook can edit, shorten or
    // extend it.
    std::function<void(net::Channel, std::vector<std::byte>&)> onClientSend;
    // Holds each client send in order, as it was after the hook ran, so a test can pass an entry
    // to Inject.
    std::vector<std::pair<net::Channel, std::vector<std::byte>>> clientSent;

    /// Sends raw bytes as if the client had sent them.
    bool Inject(net::Channel channel, std::span<const std::byte> data) { return inner->ClientSend(channel, data); }

    bool ServerStart(std::uint16_t port) override { return inner->ServerStart(port); }
    void ServerStop() override { inner->ServerStop(); }
    bool ServerActive() const override { return inner->ServerActive(); }
    std::uint16_t ServerPort() const override { return inner->ServerPort(); }
    bool ServerSend(net::TransportConnectionId connection, net::Channel channel, std::span<const std::byte> data) override {
        return inner->ServerSend(connection, channel, data);
    }
    void ServerDisconnect(net::TransportConnectionId connection) override { inner->ServerDisconnect(connection); }
    void ServerDrop(net::TransportConnectionId connection) override { inner->ServerDrop(connection); }
    std::size_t ServerBacklogBytes(net::TransportConnectionId connection) const override {
        return inner->ServerBacklogBytes(connection);
    }
    std::string ServerAddress(net::TransportConnectionId connection) const override { return inner->ServerAddress(connection); }
    bool ClientConnect(std::string_view host, std::uint16_t port) override { return inner->ClientConnect(host, port); }
    void ClientDisconnect() override { inner->ClientDisconnect(); }
    bool ClientConnected() const override { return inner->ClientConnected(); }
    bool ClientSend(net::Channel channel, std::span<const std::byte> data) override {
        // The caller's bytes are read-only, so the hook needs a copy of its own to change.
        std::vector<std::byte> bytes(data.begin(), data.end());
        if (onClientSend) onClientSend(channel, bytes);
        // Recorded before the send, so an entry says what was attempted, not that the wrapped
        // transport accepted it.
        clientSent.emplace_back(channel, bytes);
        return inner->ClientSend(channel, bytes);
    }
    std::vector<net::TransportEvent> Poll() override { return inner->Poll(); }
    void Flush() override { inner->Flush(); }

private:
    std::unique_ptr<net::Transport> inner;
};
