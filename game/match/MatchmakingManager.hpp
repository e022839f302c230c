#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"

#include "game/lobby/GameMode.hpp"

#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace engine {
class World;
}

namespace game {

class LobbyPlayer;

/// The server's queue, rebuilt from the lobby registry at every check: units (a solo player, or a
/// duo naming each other) ready for one mode form a match of at least two units and at most four
/// players; a unit left alone for 15 s gets a match filled with bots.
class MatchmakingManager final : public engine::Component {
public:
    using Unit = std::vector<LobbyPlayer*>;

    static constexpr double CheckInterval = 10.0;
    static constexpr double SoonTimer = 9.0;
    static constexpr float BotCheckInterval = 1.0f;
    static constexpr float BotFillDelay = 15.0f;
    static constexpr int BotMatchSizeDM = 4;
    static constexpr int BotMatchSizeTDM = 4;
    static constexpr const char* BusyMessage = "All arenas are busy.\nYour match starts as soon as one is free.";

    void Awake() override;
    void Update() override;

    [[nodiscard]] static MatchmakingManager* Instance(const engine::World& world);

    /// Raises the check timer to at least 9 s.
    void CheckSoon();

    [[nodiscard]] std::vector<Unit> ReadyUnits(GameMode mode) const;
    /// The players of the units that fit, in order; none when fewer than two units fit.
    [[nodiscard]] std::vector<LobbyPlayer*> TakeUnits(const std::vector<Unit>& units) const;
    /// Whether an arena is free; if not, tells each of the players once.
    bool ArenaFreeFor(const std::vector<LobbyPlayer*>& players);
    void CheckStartMatch();
    void CheckBotFill(GameMode mode, int matchSize);

    double checkTimer = 0.0;
    int minPlayers = 2;
    int maxPlayers = 4;
    bool fillWithBots = true;
    /// Server clock at which a mode's queue was first seen holding a single unit.
    std::map<GameMode, double> aloneSince;
    float botTimer = 0.0f;
    std::set<std::uint32_t> waitingNotified;

private:
    void StartMatch(const std::vector<LobbyPlayer*>& players, GameMode mode, int bots);
    [[nodiscard]] bool IsServerActive() const;
};

}  // namespace game
