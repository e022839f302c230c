#pragma once

#include "engine/core/Component.hpp"

namespace engine {
class World;
}

namespace game {

/// The least of the server's matchmaker that the lobby uses: its check timer, which the lobby
/// raises so that a fresh ready is looked at within about a second. The checks come with the
/// match server.
class MatchmakingManager final : public engine::Component {
public:
    static constexpr double CheckInterval = 10.0;
    static constexpr double SoonTimer = 9.0;

    void Awake() override;

    [[nodiscard]] static MatchmakingManager* Instance(const engine::World& world);

    /// Raises the check timer to at least 9 s.
    void CheckSoon();

    double checkTimer = 0.0;
};

}  // namespace game
