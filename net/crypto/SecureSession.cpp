/*
 * Seals and opens packets with ChaCha20-Poly1305, using one key per direction. The sender writes
 * its counter into the header, and the receiver rebuilds the nonce from it, checks that it is
 * fresh, decrypts, and only then records it. Both channels draw on one send counter, but each has
 * its own replay rule on the receiving side.
 */
#include "net/crypto/SecureSession.hpp"

#include <sodium.h>

#include <limits>

namespace net {
namespace {

using handshake::PacketType;

// The counter fills bytes 4 to 11, lowest byte first, and the first four stay zero: 258 gives 2 in
// byte 4 and 1 in byte 5.
std::array<unsigned char, crypto_aead_chacha20poly1305_IETF_NPUBBYTES> Nonce(std::uint64_t counter) {
    std::array<unsigned char, crypto_aead_chacha20poly1305_IETF_NPUBBYTES> nonce{};
    for (int i = 0; i < 8; ++i) nonce[4 + static_cast<std::size_t>(i)] = static_cast<unsigned char>(counter >> (8 * i));
    return nonce;
}

// Associated data: the packet's header plus the channel it travels on.
std::array<unsigned char, SecureSession::HeaderBytes + 1> AssociatedData(std::span<const std::byte> header, Channel channel) {
    std::array<unsigned char, SecureSession::HeaderBytes + 1> data{};
    for (std::size_t i = 0; i < SecureSession::HeaderBytes; ++i) data[i] = std::to_integer<unsigned char>(header[i]);
    // The channel is not sent in the packet, so one that arrives on another channel than it was
    // sealed for fails to open.
    data[SecureSession::HeaderBytes] = static_cast<unsigned char>(channel);
    return data;
}

}  // namespace

SecureSession::SecureSession(const handshake::Key& send, const handshake::Key& receive)
    : sendKey(send), receiveKey(receive) {}

SecureSession::~SecureSession() {
    sodium_memzero(sendKey.data(), sendKey.size());
    sodium_memzero(receiveKey.data(), receiveKey.size());
}

bool SecureSession::SealInto(PacketType type, Channel channel, std::span<const std::byte> plaintext,
                             std::vector<std::byte>& packet) {
    // Stops before the counter could wrap, because a repeated nonce under the same key would break
    // the encryption.
    if (sendCounter == std::numeric_limits<std::uint64_t>::max()) return false;
    const std::uint64_t counter = sendCounter++;
    packet.resize(HeaderBytes + plaintext.size() + TagBytes);
    packet[0] = static_cast<std::byte>(type);
    for (int i = 0; i < 8; ++i) packet[1 + static_cast<std::size_t>(i)] = static_cast<std::byte>((counter >> (8 * i)) & 0xFF);
    // The header must be complete by now, since the tag covers it.
    const auto data = AssociatedData(packet, channel);
    const auto nonce = Nonce(counter);
    unsigned long long sealedLength = 0;
    crypto_aead_chacha20poly1305_ietf_encrypt(
        reinterpret_cast<unsigned char*>(packet.data() + HeaderBytes), &sealedLength,
        reinterpret_cast<const unsigned char*>(plaintext.data()), plaintext.size(), data.data(), data.size(), nullptr,
        nonce.data(), reinterpret_cast<const unsigned char*>(sendKey.data()));
    return true;
}

std::optional<std::vector<std::byte>> SecureSession::Seal(PacketType type, Channel channel,
                                                          std::span<const std::byte> plaintext) {
    std::vector<std::byte> packet;
    if (!SealInto(type, channel, plaintext, packet)) return std::nullopt;
    return packet;
}

SecureSession::OpenResult SecureSession::Open(PacketType type, Channel channel, std::span<const std::byte> packet,
                                              std::vector<std::byte>& plaintext) {
    // Also keeps the header reads in bounds and the size subtraction below from wrapping.
    if (packet.size() < HeaderBytes + TagBytes || packet[0] != static_cast<std::byte>(type)) return OpenResult::Malformed;
    std::uint64_t counter = 0;
    for (int i = 0; i < 8; ++i) counter |= std::to_integer<std::uint64_t>(packet[1 + static_cast<std::size_t>(i)]) << (8 * i);
    // Set before any check, so it may come from a packet that is then refused.
    lastCounter = counter;
    if (!IsFresh(channel, counter)) return OpenResult::Replayed;
    const auto data = AssociatedData(packet, channel);
    const auto nonce = Nonce(counter);
    plaintext.resize(packet.size() - HeaderBytes - TagBytes);
    unsigned long long openedLength = 0;
    const int status = crypto_aead_chacha20poly1305_ietf_decrypt(
        reinterpret_cast<unsigned char*>(plaintext.data()), &openedLength, nullptr,
        reinterpret_cast<const unsigned char*>(packet.data() + HeaderBytes), packet.size() - HeaderBytes, data.data(),
        data.size(), nonce.data(), reinterpret_cast<const unsigned char*>(receiveKey.data()));
    if (status != 0) {
        // Leaves the caller no unauthenticated bytes.
        plaintext.clear();
        return OpenResult::Forged;
    }
    // Recorded only once the tag has verified; otherwise a forged high counter would make genuine
    // packets look old.
    Mark(channel, counter);
    return OpenResult::Ok;
}

bool SecureSession::IsFresh(Channel channel, std::uint64_t counter) const {
    // Counters must rise but may skip, as the unreliable channel uses up some: after 7, 6 is
    // refused and 9 is accepted. The maximum is refused because Mark would wrap it to 0.
    if (channel == Channel::Reliable) return counter >= nextReliable && counter != std::numeric_limits<std::uint64_t>::max();
    return unreliableWindow.IsFresh(counter);
}

void SecureSession::Mark(Channel channel, std::uint64_t counter) {
    if (channel == Channel::Reliable) {
        nextReliable = counter + 1;
    } else {
        unreliableWindow.Mark(counter);
    }
}

}  // namespace net
