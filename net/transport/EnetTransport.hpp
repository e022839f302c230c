/*
 * Declares a transport that can run a server, a client or both from one object. Starting, sending
 * and disconnecting act at once or queue work, while Poll must be called regularly to receive data
 * and learn of connections made or lost. The ENet types stay behind a private implementation, so
 * users of the class do not include the library.
 */
#pragma once

#include "net/transport/Transport.hpp"

#include <memory>

namespace net {

/// The UDP transport (ENet): channel 0 reliable ordered, channel 1 unreliable. The time-out
/// setting is each peer's ENet time-out (minimum and maximum). IPv4 only.
class EnetTransport final : public Transport {
public:
    // Limits the peers of the server host; the client host has a single one.
    static constexpr std::size_t DefaultMaxConnections = 512;

    explicit EnetTransport(std::size_t maxConnections = DefaultMaxConnections);
    ~EnetTransport() override;
    EnetTransport(const EnetTransport&) = delete;
    EnetTransport& operator=(const EnetTransport&) = delete;

    [[nodiscard]] bool ServerStart(std::uint16_t port) override;
    void ServerStop() override;
    [[nodiscard]] bool ServerActive() const override;
    [[nodiscard]] std::uint16_t ServerPort() const override;
    bool ServerSend(TransportConnectionId connection, Channel channel, std::span<const std::byte> data) override;
    void ServerDisconnect(TransportConnectionId connection) override;
    void ServerDrop(TransportConnectionId connection) override;
    [[nodiscard]] std::size_t ServerBacklogBytes(TransportConnectionId connection) const override;
    [[nodiscard]] std::string ServerAddress(TransportConnectionId connection) const override;

    // True means the attempt has started; wait for the Connected event before sending, as
    // ClientSend returns false until then.
    [[nodiscard]] bool ClientConnect(std::string_view host, std::uint16_t port) override;
    void ClientDisconnect() override;
    [[nodiscard]] bool ClientConnected() const override;
    bool ClientSend(Channel channel, std::span<const std::byte> data) override;

    [[nodiscard]] std::vector<TransportEvent> Poll() override;
    void Flush() override;
    void SetTimeoutMs(std::uint32_t milliseconds) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace net
