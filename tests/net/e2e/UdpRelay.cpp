/*
 * Sits between an ENet client and server on the loopback address and can damage or repeat one
 * datagram on its way to the server. One socket faces the client and another the server; Pump
 * empties both without blocking, so the caller has to keep calling it. Arm selects a fault for the
 * next client datagram above a given size. Traffic from the server is passed on unchanged, to the
 * port the client last sent from.
 */
#include "tests/net/e2e/UdpRelay.hpp"

#include <arpa/inet.h>
#include <array>
#include <netinet/in.h>
#include <span>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {
namespace {

sockaddr_in Loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// ENet's framing: a command starts with its type in the low four bits; an unreliable send is
// [type][channel][reliable sequence, 2][unreliable sequence, 2][data length, 2][data], big endian.
constexpr std::uint8_t EnetSendUnreliable = 7;
// One byte each for type and channel, then three fields of two bytes.
constexpr std::size_t EnetSendUnreliableHeader = 8;

// Puts the first byte on top: 0x01 0x2C gives 256 + 44 = 300.
std::uint16_t BigEndian16(const std::byte* bytes) {
    return static_cast<std::uint16_t>((std::to_integer<unsigned>(bytes[0]) << 8) | std::to_integer<unsigned>(bytes[1]));
}

// Finds the unreliable send that ends the datagram and raises its sequence number by one.
bool RaiseUnreliableSequence(std::span<std::byte> datagram) {
    // Tries each offset, because other data may come before the command. A match needs the type
    // and also a length that reaches exactly to the end: in a datagram of 320 bytes, a command at
    // offset 4 must state 320 - 4 - 8 = 308.
    for (std::size_t offset = 0; offset + EnetSendUnreliableHeader <= datagram.size(); ++offset) {
        const std::byte* command = datagram.data() + offset;
        const bool isUnreliableSend = (std::to_integer<std::uint8_t>(command[0]) & 0x0F) == EnetSendUnreliable;
        if (!isUnreliableSend || BigEndian16(command + 6) != datagram.size() - offset - EnetSendUnreliableHeader)
            continue;
        // The cast wraps 65535 round to 0, as a 16-bit sequence number does.
        const auto raised = static_cast<std::uint16_t>(BigEndian16(command + 4) + 1);
        datagram[offset + 4] = static_cast<std::byte>(raised >> 8);
        datagram[offset + 5] = static_cast<std::byte>(raised & 0xFF);
        return true;
    }
    return false;
}

// Non-blocking, since the pump loops end when a read finds nothing waiting.
int OpenUdp() { return ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0); }

}  // namespace

UdpRelay::UdpRelay(std::uint16_t serverPort) {
    clientSide = OpenUdp();
    serverSide = OpenUdp();
    if (!IsOpen()) return;
    // Port 0 lets the system pick a free one, and getsockname then reports which. Connecting the
    // other socket fixes its destination and limits what it receives to the server's datagrams.
    sockaddr_in listenAddress = Loopback(0);
    sockaddr_in serverAddress = Loopback(serverPort);
    socklen_t length = sizeof(listenAddress);
    const bool isReady = ::bind(clientSide, reinterpret_cast<sockaddr*>(&listenAddress), sizeof(listenAddress)) == 0 &&
                         ::getsockname(clientSide, reinterpret_cast<sockaddr*>(&listenAddress), &length) == 0 &&
                         ::connect(serverSide, reinterpret_cast<sockaddr*>(&serverAddress), sizeof(serverAddress)) == 0;
    if (!isReady) {
        ::close(clientSide);
        ::close(serverSide);
        // Resetting both descriptors keeps the destructor from closing them a second time.
        clientSide = serverSide = -1;
        return;
    }
    port = ntohs(listenAddress.sin_port);
}

UdpRelay::~UdpRelay() {
    if (clientSide >= 0) ::close(clientSide);
    if (serverSide >= 0) ::close(serverSide);
}

// Good for one datagram. Clearing hasFired lets a test arm the relay again and wait for the new
// fault.
void UdpRelay::Arm(Fault fault, std::size_t minimumBytes) {
    armedFault = fault;
    faultMinimumBytes = minimumBytes;
    hasFired = false;
}

void UdpRelay::Pump() {
    if (!IsOpen()) return;
    PumpFromClient();
    PumpFromServer();
}

void UdpRelay::PumpFromClient() {
    std::array<std::byte, 65536> datagram{};
    for (;;) {
        sockaddr_in from{};
        socklen_t length = sizeof(from);
        const ssize_t count =
            ::recvfrom(clientSide, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (count <= 0) return;
        // Remembered for the way back: PumpFromServer has no other source for the client's port.
        clientPort = ntohs(from.sin_port);
        const auto size = static_cast<std::size_t>(count);
        // Strictly larger than the minimum, so with 200 a datagram of exactly 200 bytes passes
        // untouched and the fault stays armed.
        const bool isTarget = armedFault != Fault::None && size > faultMinimumBytes;
        // Changed before the send, so the server gets only the damaged version.
        if (isTarget && armedFault == Fault::FlipLastByte) datagram[size - 1] ^= std::byte{0x01};
        ::send(serverSide, datagram.data(), size, 0);
        if (isTarget && armedFault == Fault::SendTwice) ::send(serverSide, datagram.data(), size, 0);
        // The original has already gone out, so the buffer can be edited in place and sent as a
        // second datagram.
        if (isTarget && armedFault == Fault::ReplayPastTransport && RaiseUnreliableSequence({datagram.data(), size})) {
            ::send(serverSide, datagram.data(), size, 0);
        }
        if (isTarget) {
            armedFault = Fault::None;
            hasFired = true;
        }
    }
}

void UdpRelay::PumpFromServer() {
    std::array<std::byte, 65536> datagram{};
    for (;;) {
        const ssize_t count = ::recv(serverSide, datagram.data(), datagram.size(), 0);
        if (count <= 0) return;
        // Until the client has sent something there is no port to deliver to, so the datagram is
        // dropped.
        if (clientPort == 0) continue;
        const sockaddr_in client = Loopback(clientPort);
        ::sendto(clientSide, datagram.data(), static_cast<std::size_t>(count), 0,
                 reinterpret_cast<const sockaddr*>(&client), sizeof(client));
    }
}

}  // namespace testsupport
