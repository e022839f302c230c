#pragma once

#include "game/dto/TokenResponse.hpp"

#include <string>

namespace engine {
class World;
}

namespace game {

/// What the last successful login left behind, shared by everything in one World.
struct LoginCache {
    /// The reply of the last successful login (the leaderboard reads its token).
    dto::TokenResponse cachedLogin;
    /// The typed name of the last successful login without surrounding white space.
    std::string loggedInUsername;
    /// The name and password as typed at the last successful login, for the automatic re-login.
    std::string sessionUser;
    std::string sessionPass;

    [[nodiscard]] static LoginCache& Of(engine::World& world);
    /// Overwrites the kept password before letting it go.
    void WipePassword();
};

}  // namespace game
