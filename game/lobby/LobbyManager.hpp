#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Event.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Task.hpp"

#include "game/lobby/GameMode.hpp"

#include <vector>

namespace engine {
class World;
}

namespace game {

class LobbyPlayer;

/// The server's registry of lobby players (bots included, in registration order), and the
/// client's entry point for choosing the game mode and readying up.
class LobbyManager final : public engine::Component {
public:
    void Awake() override;

    /// The last lobby manager that woke in the World, or none.
    [[nodiscard]] static LobbyManager* Instance(const engine::World& world);

    void RegisterPlayer(LobbyPlayer& player);
    void UnregisterPlayer(LobbyPlayer& player);
    void Notify();
    /// Records destroyed without unregistering are left out.
    [[nodiscard]] std::vector<LobbyPlayer*> GetPlayers() const;

    /// Client: asks the server to queue the local player for this mode.
    void SetGameMode(GameMode mode);
    /// Client: flips the local player's ready state, sending its current mode.
    void OnReadyClicked();

    // Match start hand-off, server only (LobbyManagerMatchStart.cpp)
    static constexpr double MatchStartHoldSeconds = 2.5;
    /// Reserves an arena for the players, tells their clients to prepare, unreadies them and
    /// starts the match after the hold.
    void StartMatchServer(std::vector<engine::Handle<LobbyPlayer>> players, GameMode mode, int bots);

    /// Raised after each change of the registry.
    engine::Event<> OnLobbyChanged;

private:
    engine::Task StartMatchDelayed(int matchId);

    std::vector<engine::Handle<LobbyPlayer>> players;
};

}  // namespace game
