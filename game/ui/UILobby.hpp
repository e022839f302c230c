#pragma once

#include "engine/core/Component.hpp"
#include "game/lobby/GameMode.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {
class World;
}

namespace game {

/// The least of the lobby screen that the lobby record drives: the player list as rows, the ready
/// button's look and whether it can be pressed, and the local account line. Drawing comes with
/// the lobby screen itself.
class UILobby final : public engine::Component {
public:
    struct Row {
        std::uint32_t netId = 0;
        std::string name;
        GameMode mode = GameMode::None;
        bool isReady = false;
        bool hasPartner = false;
    };

    void Awake() override;

    [[nodiscard]] static UILobby* Instance(const engine::World& world);

    /// Rebuilds the rows from the live lobby players that are in the lobby.
    void UpdatePlayerList();
    void RefreshAccountUI();
    void UpdateReadyButton(bool isReady);
    void SetReadyButtonInteractable(bool value);

    [[nodiscard]] const std::vector<Row>& Rows() const { return rows; }
    [[nodiscard]] int PlayerCount() const { return static_cast<int>(rows.size()); }
    [[nodiscard]] int ListRefreshCount() const { return listRefreshCount; }
    [[nodiscard]] bool IsReadyShown() const { return isReadyShown; }
    [[nodiscard]] bool IsReadyInteractable() const { return isReadyInteractable; }
    [[nodiscard]] const std::string& AccountName() const { return accountName; }
    [[nodiscard]] int AccountWins() const { return accountWins; }
    [[nodiscard]] int AccountGold() const { return accountGold; }

private:
    std::vector<Row> rows;
    int listRefreshCount = 0;
    bool isReadyShown = false;
    bool isReadyInteractable = false;
    std::string accountName;
    int accountWins = 0;
    int accountGold = 0;
};

}  // namespace game
