#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"

#include <array>
#include <cstddef>
#include <functional>

namespace engine {
class Object;
class World;
namespace ui {
class Text;
}
}  // namespace engine

namespace game {

class LobbyPlayer;
class Player;

/// The client's hub of the HUD and the bag screens: binds the scene's panels to the local player,
/// opens and closes the bag, switches between the lobby's and the match's menu and keeps the drag
/// state of the bag slots. One per scene; a second hub removes itself. Every operation skips a
/// panel that the scene does not have.
class UIManager final : public engine::Component {
public:
    /// The panels bound to the local player, in binding order. Each panel's screen plugs its own
    /// binding in with SetBinder; the logout button is shown between Lobby and Chat.
    enum class BindStep : std::size_t { Equipment, Bag, Stats, Tabs, HealthBar, ExpBar, Merchant, Lobby, Chat, Count };
    using Binder = std::function<void(Player&)>;

    static constexpr float ToggleVolume = 0.4f;

    // Scene objects, set by the scene.
    engine::Handle<engine::Object> inventoryUI;
    engine::Handle<engine::Object> BackpackPanel;
    engine::Handle<engine::Object> MouseFollower;
    engine::Handle<engine::Object> matchMenu;
    /// The backpack button.
    engine::Handle<engine::Object> backpack;
    engine::Handle<engine::Object> logoutButton;
    engine::Handle<engine::ui::Text> matchAlivePlayersText;
    /// The bag, equipment or quick slot being dragged (an IDraggableUIItem); written by the slots.
    engine::Handle<engine::Component> CurrentDraggedItem;
    /// True while the chat takes typed text; unset means never.
    std::function<bool()> isChatTyping;

    /// The hub of the World's scene, or none.
    [[nodiscard]] static UIManager* Instance(const engine::World& world);

    void SetBinder(BindStep step, Binder binder);

    /// Binds every panel to `player` when it is the local player; ignores any other player.
    void BindPlayer(Player& player);
    [[nodiscard]] Player* BoundPlayer() const;
    [[nodiscard]] LobbyPlayer* BoundLobbyPlayer() const;
    /// The bound lobby record is in a match.
    [[nodiscard]] bool IsMatch() const;
    [[nodiscard]] bool IsLobby() const { return !IsMatch(); }

    /// Flips the bag page with a sound; hides the backpack button.
    void ToggleInventory();
    void OpenInventory();
    void CloseInventory();
    void HideInventoryUI();
    void ShowLogoutButton();
    void HideLogoutButton();
    /// The match menu as asked, the logout button the other way.
    void ShowMatchMenu(bool vis);
    /// "{alive} / {total}".
    void SetAlivePlayerCount(int alivePlayers, int totalPlayers);
    void EndDrag();

    void Awake() override;
    void Update() override;

private:
    void SetInventoryShown(bool shown);
    void HideBackpack();

    engine::Handle<Player> player;
    engine::Handle<LobbyPlayer> lobbyplayer;
    std::array<Binder, static_cast<std::size_t>(BindStep::Count)> binders;
};

}  // namespace game
