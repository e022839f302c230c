#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "game/lobby/GameMode.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {
class Object;
class World;
namespace ui {
class Button;
class Text;
class Toggle;
}  // namespace ui
}  // namespace engine

namespace game {

class LobbyPlayer;
class Player;
class PlayerAccount;

/// The tavern screen: the players in the lobby with their mode and ready state, the ready button,
/// the two mode tabs, the local account's name, wins and gold, and while the local player waits
/// in the queue a one-line status above the ready button. It sends nothing itself: readying goes
/// through the local lobby record and the mode through the lobby manager. Every scene reference
/// may be missing; what is missing is skipped.
class UILobby final : public engine::Component {
public:
    /// A listed player as the last list pass saw it.
    struct Row {
        std::uint32_t netId = 0;
        std::string name;
        GameMode mode = GameMode::None;
        bool isReady = false;
        bool hasPartner = false;
    };

    static constexpr std::int32_t MinPlayersForMatch = 2;
    /// How long the client shows a lone queue before bots fill it (the server's wait).
    static constexpr float BotFillSeconds = 15.0f;
    static constexpr float QueueRefreshSeconds = 0.5f;
    static constexpr const char* MissingTextError = "Kein Text Component im PlayerListItemPrefab!";

    // Scene objects, set by the scene.
    engine::Handle<engine::Object> lobbyMenu;
    engine::Handle<engine::Object> playerListParent;
    /// The template copied once per listed player.
    std::string playerListItemPrefab;
    engine::Handle<engine::ui::Text> playerCountText;
    engine::Handle<engine::ui::Button> readyButton;
    engine::Handle<engine::ui::Text> readyText;
    engine::Handle<engine::ui::Text> playerNameText;
    engine::Handle<engine::ui::Text> wonMatchesText;
    engine::Handle<engine::ui::Text> goldText;
    std::string winsFormat = "Wins: {0}";
    std::string goldFormat = "Gold: {0}";
    engine::Handle<engine::ui::Toggle> deathmatchToggle;
    engine::Handle<engine::ui::Toggle> teamDeathmatchToggle;

    [[nodiscard]] static UILobby* Instance(const engine::World& world);

    /// "DM", "TDM", else `other` ("-" in rows, "None" in the plain text row).
    [[nodiscard]] static std::string ModeName(GameMode mode, const char* other);
    /// The queue line for `count` ready players of the mode and `secondsLeft` until bots.
    [[nodiscard]] static std::string QueueLineText(int count, int secondsLeft, GameMode mode);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    /// Rebuilds the list, then refreshes the ready button and the queue line.
    void UpdatePlayerList();
    void RefreshAccountUI();
    void ShowLobbyMenu(bool vis);
    void SetReadyButtonInteractable(bool value);
    void UpdateReadyButton(bool isReady);
    /// Binds the player's account and sends the mode of the tab that is on.
    void BindPlayer(Player& player);
    void OnReadyClicked();

    [[nodiscard]] engine::Object* LobbyMenu() const;
    [[nodiscard]] engine::ui::Toggle* DeathmatchToggle() const;
    [[nodiscard]] engine::ui::Toggle* TeamDeathmatchToggle() const;
    [[nodiscard]] engine::ui::Text* GoldText() const;
    [[nodiscard]] engine::ui::Text* PlayerCountText() const;
    [[nodiscard]] engine::Object* QueuePanel() const;
    [[nodiscard]] engine::ui::Text* QueueStatusText() const;
    [[nodiscard]] LobbyPlayer* LocalPlayer() const;

    [[nodiscard]] const std::vector<Row>& Rows() const { return rows; }
    [[nodiscard]] int PlayerCount() const { return static_cast<int>(rows.size()); }
    [[nodiscard]] int ListRefreshCount() const { return listRefreshCount; }
    /// The ready state the button last showed.
    [[nodiscard]] bool IsReadyShown() const { return isReadyShown; }
    [[nodiscard]] bool IsReadyInteractable() const { return isReadyInteractable; }
    [[nodiscard]] const std::string& AccountName() const { return accountName; }
    [[nodiscard]] int AccountWins() const { return accountWins; }
    [[nodiscard]] int AccountGold() const { return accountGold; }

private:
    void FindLocalPlayer();
    void OnModeToggled(bool isOn);
    void SendChosenMode();
    void FillRows(const std::vector<LobbyPlayer*>& listed);
    /// False when the pass must stop (a template without any text).
    bool AddRow(LobbyPlayer& player);
    void ShowReadyState(bool isReady);
    void UpdateQueueStatus(const LobbyPlayer* local, const std::vector<LobbyPlayer*>& lobbyPlayers);
    void BuildQueuePanel();
    [[nodiscard]] float Now() const;

    int readyListener = 0;
    int deathmatchListener = 0;
    int teamDeathmatchListener = 0;
    engine::Handle<LobbyPlayer> localPlayer;
    engine::Handle<PlayerAccount> playerAccount;
    engine::Handle<engine::Object> queuePanel;
    engine::Handle<engine::ui::Text> queueStatusText;
    float nextQueueRefresh = 0.0f;
    float readySince = -1.0f;

    std::vector<Row> rows;
    int listRefreshCount = 0;
    bool isReadyShown = false;
    bool isReadyInteractable = false;
    std::string accountName;
    int accountWins = 0;
    int accountGold = 0;
};

}  // namespace game
