#pragma once

#include "net/crypto/Handshake.hpp"
#include "net/crypto/ReplayWindow.hpp"
#include "net/transport/Transport.hpp"

#include <optional>
#include <span>
#include <vector>

namespace net {

/// The sealed half of an encrypted link after the handshake: ChaCha20-Poly1305 (IETF) with one
/// key per direction and a 64-bit send counter as nonce. The packet header (type, counter) and
/// the channel are authenticated, so a packet cannot move to the other channel. Received reliable
/// packets must raise the counter; unreliable ones pass a replay window.
class SecureSession {
public:
    static constexpr std::size_t HeaderBytes = 1 + 8;
    static constexpr std::size_t TagBytes = 16;

    enum class OpenResult { Ok, Malformed, Forged, Replayed };

    SecureSession(const handshake::Key& sendKey, const handshake::Key& receiveKey);
    ~SecureSession();
    SecureSession(const SecureSession&) = delete;
    SecureSession& operator=(const SecureSession&) = delete;

    /// Seals into `packet`, replacing what it held; a buffer sealed into again keeps its memory,
    /// so a sender that reuses one allocates nothing per packet. False once the counter is spent
    /// (never in practice; the link must then close).
    [[nodiscard]] bool SealInto(handshake::PacketType type, Channel channel, std::span<const std::byte> plaintext,
                                std::vector<std::byte>& packet);
    /// The same into a new buffer; std::nullopt once the counter is spent.
    [[nodiscard]] std::optional<std::vector<std::byte>> Seal(handshake::PacketType type, Channel channel,
                                                             std::span<const std::byte> plaintext);
    [[nodiscard]] OpenResult Open(handshake::PacketType type, Channel channel, std::span<const std::byte> packet,
                                  std::vector<std::byte>& plaintext);
    /// The counter of the last packet given to Open, for log lines.
    [[nodiscard]] std::uint64_t LastCounter() const { return lastCounter; }

private:
    [[nodiscard]] bool IsFresh(Channel channel, std::uint64_t counter) const;
    void Mark(Channel channel, std::uint64_t counter);

    handshake::Key sendKey;
    handshake::Key receiveKey;
    std::uint64_t sendCounter = 0;
    std::uint64_t nextReliable = 0;
    ReplayWindow unreliableWindow;
    std::uint64_t lastCounter = 0;
};

}  // namespace net
