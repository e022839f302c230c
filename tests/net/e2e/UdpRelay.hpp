#pragma once

#include <cstddef>
#include <cstdint>

namespace testsupport {

/// A UDP relay on 127.0.0.1 between one client and a server, pumped by hand: it forwards every
/// datagram both ways and, when armed, spoils the next large client datagram. Large means
/// above the size of anything the transport sends on its own (acknowledgements, pings), so
/// the spoilt one is the test's own message.
class UdpRelay {
public:
    enum class Fault : std::uint8_t {
        None,
        FlipLastByte,  // the last byte is the end of the sealed packet's tag
        SendTwice,     // a plain duplicate, which the UDP transport itself discards
        // A duplicate whose unreliable sequence number in the transport's unprotected framing is
        // raised, as an attacker could: the copy gets past the transport to the decryption layer.
        ReplayPastTransport,
    };

    /// Listens on a free port of 127.0.0.1 and forwards to the server's port there.
    explicit UdpRelay(std::uint16_t serverPort);
    ~UdpRelay();
    UdpRelay(const UdpRelay&) = delete;
    UdpRelay& operator=(const UdpRelay&) = delete;

    [[nodiscard]] bool IsOpen() const { return clientSide >= 0 && serverSide >= 0; }
    [[nodiscard]] std::uint16_t Port() const { return port; }
    /// Applies the fault to the next client datagram longer than minimumBytes.
    void Arm(Fault fault, std::size_t minimumBytes);
    /// True once the armed fault was applied.
    [[nodiscard]] bool HasFired() const { return hasFired; }
    /// Forwards everything waiting on either socket.
    void Pump();

private:
    void PumpFromClient();
    void PumpFromServer();

    int clientSide = -1;  // bound to Port(), talks to the client
    int serverSide = -1;  // connected to the server
    std::uint16_t port = 0;
    std::uint16_t clientPort = 0;  // the client's port on 127.0.0.1 once it spoke
    Fault armedFault = Fault::None;
    std::size_t faultMinimumBytes = 0;
    bool hasFired = false;
};

}  // namespace testsupport
