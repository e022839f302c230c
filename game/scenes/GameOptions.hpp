#pragma once

#include "net/transport/Transport.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace game {

/// How this run of the game is set up: the server port, the development overrides of the build
/// settings, and the transport under the encryption (UDP unless a test gives another).
struct GameOptions {
    static constexpr std::uint16_t DefaultPort = 7777;

    std::uint16_t port = DefaultPort;
    std::optional<std::string> backendUrl;
    std::optional<std::string> serverAddress;
    std::optional<std::string> serverKeyFingerprint;
    std::optional<std::string> keyFilePath;
    std::function<std::unique_ptr<net::Transport>()> makeTransport;
};

}  // namespace game
