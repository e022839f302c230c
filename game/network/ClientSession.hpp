#pragma once

#include <optional>
#include <string>

namespace engine {
class World;
}

namespace game {

/// The credentials of this process's own login: unset until the first login, emptied when the
/// connection fails or a chosen logout completes. A dedicated server never logs in.
struct ClientSession {
    std::optional<std::string> jwtToken;
    std::optional<std::string> sessionId;

    [[nodiscard]] static ClientSession& Of(engine::World& world);
    /// Both set to the empty text.
    void Clear();
    [[nodiscard]] std::string Token() const { return jwtToken.value_or(std::string()); }
    [[nodiscard]] std::string Session() const { return sessionId.value_or(std::string()); }
};

}  // namespace game
