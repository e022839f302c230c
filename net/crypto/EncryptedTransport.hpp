#pragma once

#include "net/crypto/ServerKeyPair.hpp"
#include "net/transport/Transport.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace net {

/// Decides on the client whether to talk to a server: gets the server's static public key and
/// its fingerprint (64 lowercase hex). Runs inside Poll(), once per connection attempt.
using ServerKeyValidator = std::function<bool(std::span<const std::byte> serverPublicKey, std::string_view fingerprint)>;

struct EncryptedTransportDef {
    /// The transport that carries the sealed packets; owned by the encrypting transport.
    std::unique_ptr<Transport> inner = nullptr;
    /// Without a key pair the server makes an ephemeral one at ServerStart.
    std::optional<ServerKeyPair> serverKeys = std::nullopt;
    /// Without a validator the client refuses every server.
    ServerKeyValidator validateServerKey = nullptr;
    /// A peer that has not finished the handshake by then is dropped.
    double handshakeTimeoutSeconds = 10.0;
    /// A client sends its hello as soon as its link is up; a server peer silent for longer is
    /// dropped, so that idle sockets cannot keep the peer slots.
    double helloTimeoutSeconds = 3.0;
    /// Server peers of one address still in the handshake; a further one is dropped at once.
    std::size_t maxHandshakesPerAddress = 16;
    /// Seconds, for the handshake time-out; the steady clock when empty.
    std::function<double()> clock = nullptr;
};

/// Wraps any transport in an authenticated, encrypted link. A connection counts as connected
/// (Connected event) only after the handshake: the server has proved it holds its static private
/// key and the client's validator accepted that key. Every packet after that is sealed; a
/// packet that does not open, or a broken handshake, drops the peer with a log line. A client
/// whose validator refuses gets Error then Disconnected, never Connected.
class EncryptedTransport final : public Transport {
public:
    explicit EncryptedTransport(EncryptedTransportDef def);
    ~EncryptedTransport() override;
    EncryptedTransport(const EncryptedTransport&) = delete;
    EncryptedTransport& operator=(const EncryptedTransport&) = delete;

    /// Takes effect at the next ServerStart.
    void SetServerKeys(ServerKeyPair keys);
    /// The fingerprint of the key pair in use, empty before ServerStart when none was given.
    [[nodiscard]] std::string ServerFingerprint() const;
    void SetServerKeyValidator(ServerKeyValidator validator);
    [[nodiscard]] Transport& Inner();

    [[nodiscard]] bool ServerStart(std::uint16_t port) override;
    void ServerStop() override;
    [[nodiscard]] bool ServerActive() const override;
    [[nodiscard]] std::uint16_t ServerPort() const override;
    bool ServerSend(TransportConnectionId connection, Channel channel, std::span<const std::byte> data) override;
    void ServerDisconnect(TransportConnectionId connection) override;
    void ServerDrop(TransportConnectionId connection) override;
    [[nodiscard]] std::size_t ServerBacklogBytes(TransportConnectionId connection) const override;
    [[nodiscard]] std::string ServerAddress(TransportConnectionId connection) const override;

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
