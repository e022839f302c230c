#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace net {

/// A connection as the transport knows it. Each transport hands out ids from 1 upwards and never
/// reuses one during its lifetime.
using TransportConnectionId = std::uint32_t;

enum class Channel : std::uint8_t {
    Reliable = 0,    // delivered once, in order
    Unreliable = 1,  // may be lost; never delivered twice or corrupted
};

enum class TransportSide : std::uint8_t { Server, Client };

enum class TransportEventType : std::uint8_t {
    Connected,     // server: a client is in; client: the connection is up
    Data,          // one message on a channel
    Disconnected,  // the connection ended (either side, time-out, or a failed connect)
    Error,         // a failure with its reason; a client's failed connect also ends in Disconnected
};

struct TransportEvent {
    TransportSide side = TransportSide::Server;
    TransportEventType type = TransportEventType::Data;
    TransportConnectionId connectionId = 0;  // server side only
    Channel channel = Channel::Reliable;
    std::vector<std::byte> data;
    std::string error;
};

/// One transport serves the server side, the client side, or both (a host). It is driven by
/// Poll() on the caller's thread: nothing is delivered outside it and no callback runs on another
/// thread. Sends are queued and go out at the next Flush() or Poll().
class Transport {
public:
    static constexpr std::uint32_t DefaultTimeoutMs = 30000;

    virtual ~Transport() = default;

    // Server side.
    /// Listens on the port (0 picks a free one, see ServerPort()). False when it cannot bind.
    [[nodiscard]] virtual bool ServerStart(std::uint16_t port) = 0;
    /// Closes every connection and stops listening; reports no events.
    virtual void ServerStop() = 0;
    [[nodiscard]] virtual bool ServerActive() const = 0;
    [[nodiscard]] virtual std::uint16_t ServerPort() const = 0;
    /// False for an unknown connection or when the message cannot be queued.
    virtual bool ServerSend(TransportConnectionId connection, Channel channel, std::span<const std::byte> data) = 0;
    /// Closes one connection; its Disconnected event follows at the next Poll().
    virtual void ServerDisconnect(TransportConnectionId connection) = 0;
    /// Closes one connection at once, dropping what is still queued for it, so that its slot is
    /// free again without waiting for the peer (for peers that broke a rule). Its Disconnected
    /// event follows at the next Poll().
    virtual void ServerDrop(TransportConnectionId connection) { ServerDisconnect(connection); }
    /// Bytes sent to the connection that it has not received yet (queued, or reliable and not
    /// acknowledged); 0 for an unknown connection. A wrapping transport passes the question on.
    [[nodiscard]] virtual std::size_t ServerBacklogBytes(TransportConnectionId) const { return 0; }
    /// The peer's address as text ("127.0.0.1"); empty for an unknown connection.
    [[nodiscard]] virtual std::string ServerAddress(TransportConnectionId connection) const = 0;

    // Client side.
    /// Starts connecting; Connected, or Error and Disconnected, follow from Poll().
    [[nodiscard]] virtual bool ClientConnect(std::string_view host, std::uint16_t port) = 0;
    /// Ends the connection; its Disconnected event follows at the next Poll() if one was open
    /// or being opened.
    virtual void ClientDisconnect() = 0;
    [[nodiscard]] virtual bool ClientConnected() const = 0;
    virtual bool ClientSend(Channel channel, std::span<const std::byte> data) = 0;

    /// Delivers everything that arrived since the last call, in arrival order, then flushes.
    [[nodiscard]] virtual std::vector<TransportEvent> Poll() = 0;
    /// Sends what is queued without waiting for Poll().
    virtual void Flush() {}

    /// Silence after which a peer counts as gone. Applies to open connections as well.
    virtual void SetTimeoutMs(std::uint32_t milliseconds) { timeoutMs = milliseconds; }
    [[nodiscard]] std::uint32_t TimeoutMs() const { return timeoutMs; }

protected:
    static TransportEvent MakeEvent(TransportSide side, TransportEventType type, TransportConnectionId connection = 0);

private:
    std::uint32_t timeoutMs = DefaultTimeoutMs;
};

}  // namespace net
