#pragma once

#include "net/core/Messages.hpp"

#include <optional>
#include <string>

namespace game {

// Game message ids: one table, append only.
enum class GameMessageId : std::uint16_t {
    AuthRequest = net::FirstGameMessageId,
    AuthResponse = net::FirstGameMessageId + 1,
};

/// Client to server before acceptance: the client's backend login.
struct AuthRequestMessage {
    static constexpr std::uint16_t Id = static_cast<std::uint16_t>(GameMessageId::AuthRequest);
    std::optional<std::string> token;
    std::optional<std::string> sessionId;

    template <class Stream>
    bool Serialize(Stream& stream) {
        return stream.Value(token) && stream.Value(sessionId);
    }
};

/// Server to client: the verdict and its text.
struct AuthResponseMessage {
    static constexpr std::uint16_t Id = static_cast<std::uint16_t>(GameMessageId::AuthResponse);
    bool success = false;
    std::optional<std::string> message;

    template <class Stream>
    bool Serialize(Stream& stream) {
        return stream.Value(success) && stream.Value(message);
    }
};

}  // namespace game
