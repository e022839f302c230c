#pragma once

#include "net/transport/MemoryNetwork.hpp"
#include "net/transport/Transport.hpp"

#include <string>
#include <unordered_map>

namespace net {

struct MemoryTransportDef {
    /// The address servers see this transport's client side coming from; "memory-<id>" when empty.
    std::string address = {};
    /// Peer slots of the server side; a connect past them is refused, as ENet does.
    std::size_t maxConnections = 512;
};

/// A transport over a MemoryNetwork, for Worlds in one process (tests, benchmarks). The host
/// given to ClientConnect is ignored; the port picks the listening transport. Time-outs are not
/// simulated: a memory link stays up until one side closes it or is destroyed.
class MemoryTransport final : public Transport {
public:
    explicit MemoryTransport(MemoryNetwork& network, MemoryTransportDef def = {});
    ~MemoryTransport() override;
    MemoryTransport(const MemoryTransport&) = delete;
    MemoryTransport& operator=(const MemoryTransport&) = delete;

    [[nodiscard]] bool ServerStart(std::uint16_t port) override;
    void ServerStop() override;
    [[nodiscard]] bool ServerActive() const override { return serverEndpoint != 0; }
    [[nodiscard]] std::uint16_t ServerPort() const override { return serverPort; }
    bool ServerSend(TransportConnectionId connection, Channel channel, std::span<const std::byte> data) override;
    void ServerDisconnect(TransportConnectionId connection) override;
    [[nodiscard]] std::size_t ServerBacklogBytes(TransportConnectionId connection) const override;
    [[nodiscard]] std::string ServerAddress(TransportConnectionId connection) const override;

    [[nodiscard]] bool ClientConnect(std::string_view host, std::uint16_t port) override;
    void ClientDisconnect() override;
    [[nodiscard]] bool ClientConnected() const override { return clientState == ClientState::Connected; }
    bool ClientSend(Channel channel, std::span<const std::byte> data) override;

    [[nodiscard]] std::vector<TransportEvent> Poll() override;

private:
    enum class ClientState : std::uint8_t { Idle, Connecting, Connected };
    using EndpointId = MemoryNetwork::EndpointId;

    void ReceiveAsServer(std::vector<TransportEvent>& events);
    void ReceiveAsClient(std::vector<TransportEvent>& events);
    void EndClient();

    MemoryNetwork& network;
    MemoryTransportDef def;

    EndpointId serverEndpoint = 0;
    std::uint16_t serverPort = 0;
    TransportConnectionId nextConnection = 1;
    std::unordered_map<TransportConnectionId, EndpointId> peers;
    std::unordered_map<EndpointId, TransportConnectionId> connectionOfPeer;

    // A fresh endpoint per attempt, so nothing of an earlier connection reaches a later one.
    EndpointId clientEndpoint = 0;
    EndpointId clientServer = 0;
    ClientState clientState = ClientState::Idle;

    std::vector<TransportEvent> pending;
};

}  // namespace net
