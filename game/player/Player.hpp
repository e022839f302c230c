#pragma once

#include "engine/core/Handle.hpp"
#include "engine/math/Vector.hpp"
#include "engine/physics/LayerMask.hpp"

#include "net/core/NetworkBehaviour.hpp"

#include "game/ui/UIMessage.hpp"

#include <string>

#include <vector>

namespace engine {
class RigidBody;
class World;
}  // namespace engine

namespace net {
class NetworkConnection;
}

namespace game {

class Health;
class ItemSO;
class PlayerDeathVisual;
class PlayerMove;

/// Identifies a player object (human or bot) to the rest of the game: the World's list of
/// players and its local player, and the server's calls that reset, hide and unhide a player
/// between match and lobby.
class Player final : public net::NetworkBehaviour {
public:
    static constexpr float ChestReach = 2.0f;
    /// How near a merchant a buyer must stand.
    static constexpr float MerchantReach = 4.0f;
    static constexpr const char* PurchaseFailedText = "Purchase failed!";
    static constexpr const char* NotEnoughGoldText = "Not enough gold!";
    static constexpr const char* BoughtText = "Bought! Use it in your next match – match items are lost afterwards.";
    static constexpr const char* InventoryFullText = "Inventory is full!";
    static constexpr const char* AlreadyOwnedText = "You already own this!";

    Player();

    /// Every Player that has woken and is not destroyed yet, in the order of waking; bots and
    /// inactive objects included.
    [[nodiscard]] static std::vector<Player*> ActivePlayers(const engine::World& world);
    /// The Player of the object this client owns, or none.
    [[nodiscard]] static Player* LocalPlayer(const engine::World& world);

    // Set on the object template.
    engine::Handle<PlayerDeathVisual> deathVisual;
    engine::Handle<engine::RigidBody> rb;
    engine::Handle<PlayerMove> movement;
    /// The physics layers of chest colliders.
    engine::LayerMask chestLayer;

    /// The object's hit points, cached when it wakes.
    [[nodiscard]] game::Health* Health() const;

    void Awake() override;
    void OnDestroy() override;
    void OnStartLocalPlayer() override;
    void OnStopClient() override;
    /// The owner's input: a right click interacts with the world, Shift+F3 switches the forced touch mode.
    void Update() override;

    /// Client: shows the world health bar above the player in a match, hides it in the lobby.
    void SetInMatch(bool inMatch);

    // Server
    /// Body, colliders and movement on again, full hit points, no craft buffs; then every client.
    void ResetPlayerState();
    /// Every client unhides the player and resets its death look.
    void ResetPlayerStateVis();
    /// Every client hides the player for the way back to the lobby.
    void HideForTransition();

    /// Owning client: the world interaction at a point (a click with radius 0, a tap with 0.5);
    /// true when a request was sent.
    bool InteractAt(engine::Vec2 point, float touchRadius);

    // Owner to server, server to owner
    void CmdBuyItem(int itemID);
    void TargetBuyResult(net::NetworkConnection* target, std::string message, UIMessage::MessageType type);

    // Calls to every client
    void RpcResetPlayerState();
    void RpcResetPlayerStateVis();
    void RpcHideForTransition();

private:
    void AddClientComponents();
    /// Undoes what the death handling froze.
    void SwitchBodyOn();
    /// A right click: the interaction at the mouse's world point through the main camera.
    void InteractAtMouse(engine::Vec2 mouse);
    /// Whether the buyer is in the lobby and near an enabled merchant; logs why not.
    [[nodiscard]] bool IsAtMerchant(int itemID) const;
    void BuyGear(const ItemSO& item);
    void Answer(const std::string& message, UIMessage::MessageType type);

    engine::Handle<game::Health> health;
};

}  // namespace game
